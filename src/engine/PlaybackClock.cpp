#include "engine/PlaybackClock.h"

namespace trevano {

PlaybackClock::MemberId PlaybackClock::join(std::function<void()> wake) {
    MemberId member = 0;
    {
        std::lock_guard lock(mutex_);
        member = next_member_++;
        const auto now = Clock::now();
        members_[member] = Member{};
        updateRunningLocked(now);
    }
    {
        std::lock_guard lock(wake_mutex_);
        wakers_[member] = std::move(wake);
    }
    wakeMembers();
    return member;
}

void PlaybackClock::leave(MemberId member) {
    {
        std::lock_guard lock(wake_mutex_);
        wakers_.erase(member);
    }
    {
        std::lock_guard lock(mutex_);
        members_.erase(member);
        updateRunningLocked(Clock::now());
    }
    wakeMembers();
}

void PlaybackClock::setPaused(MemberId member, bool paused) {
    {
        std::lock_guard lock(mutex_);
        auto it = members_.find(member);
        if (it == members_.end() || it->second.paused == paused)
            return;
        it->second.paused = paused;
        updateRunningLocked(Clock::now());
    }
    wakeMembers();
}

void PlaybackClock::setDetached(MemberId member, bool detached) {
    {
        std::lock_guard lock(mutex_);
        auto it = members_.find(member);
        if (it == members_.end() || it->second.detached == detached)
            return;
        it->second.detached = detached;
        it->second.ready = false;
        updateRunningLocked(Clock::now());
    }
    wakeMembers();
}

void PlaybackClock::markReady(MemberId member, std::uint64_t generation) {
    {
        std::lock_guard lock(mutex_);
        auto it = members_.find(member);
        if (it == members_.end() || generation != generation_)
            return;
        if (it->second.ready && it->second.ready_generation == generation)
            return;
        it->second.ready = true;
        it->second.ready_generation = generation;
        updateRunningLocked(Clock::now());
    }
    wakeMembers();
}

bool PlaybackClock::hasOtherAttachedMember(MemberId member) const {
    std::lock_guard lock(mutex_);
    for (const auto& [id, state] : members_) {
        if (id != member && !state.detached)
            return true;
    }
    return false;
}

void PlaybackClock::seek(std::int64_t position_us, SeekMode mode) {
    {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        bool seek_pending = false;
        for (const auto& [id, state] : members_) {
            if (!state.detached && !(state.ready && state.ready_generation == generation_))
                seek_pending = true;
        }
        // The views of a recording are sought to the same place one after the other;
        // the second request must not restart the first view's seek. A timeline that
        // has moved since (a new member joining one that played on) is sought afresh.
        if (seek_pending && position_us == seek_target_us_ && mode == seek_mode_ && !running_ &&
            base_position_us_ == position_us)
            return;
        ++generation_;
        seek_target_us_ = position_us;
        seek_mode_ = mode;
        base_position_us_ = position_us;
        base_time_ = now;
        for (auto& [id, state] : members_) {
            if (!state.detached)
                state.ready = false;
        }
        running_ = false;
        updateRunningLocked(now);
    }
    wakeMembers();
}

void PlaybackClock::setSpeed(int percent) {
    {
        std::lock_guard lock(mutex_);
        if (percent == speed_percent_)
            return;
        const auto now = Clock::now();
        base_position_us_ = positionLocked(now);
        base_time_ = now;
        speed_percent_ = percent;
    }
    wakeMembers();
}

PlaybackClock::Snapshot PlaybackClock::snapshot() const {
    std::lock_guard lock(mutex_);
    Snapshot snapshot;
    snapshot.position_us = positionLocked(Clock::now());
    snapshot.generation = generation_;
    snapshot.seek_mode = seek_mode_;
    snapshot.running = running_;
    snapshot.speed_percent = speed_percent_;
    return snapshot;
}

PlaybackClock::Clock::duration PlaybackClock::wallTimeUntil(std::int64_t position_us) const {
    std::lock_guard lock(mutex_);
    const std::int64_t ahead_us = position_us - positionLocked(Clock::now());
    if (ahead_us <= 0)
        return Clock::duration::zero();
    if (!running_)
        return Clock::duration::max();
    // Rounded up, so a wait never ends just before the picture is due.
    return std::chrono::microseconds((ahead_us * 100 + speed_percent_ - 1) / speed_percent_);
}

std::int64_t PlaybackClock::positionLocked(Clock::time_point now) const {
    if (!running_)
        return base_position_us_;
    const auto elapsed_us = std::chrono::duration_cast<std::chrono::microseconds>(now - base_time_).count();
    return base_position_us_ + elapsed_us * speed_percent_ / 100;
}

bool PlaybackClock::shouldRunLocked() const {
    bool any_attached = false;
    for (const auto& [id, state] : members_) {
        if (state.detached)
            continue;
        any_attached = true;
        if (state.paused || !state.ready || state.ready_generation != generation_)
            return false;
    }
    return any_attached;
}

void PlaybackClock::updateRunningLocked(Clock::time_point now) {
    const bool run = shouldRunLocked();
    if (run == running_)
        return;
    base_position_us_ = positionLocked(now);
    base_time_ = now;
    running_ = run;
}

void PlaybackClock::wakeMembers() {
    std::lock_guard lock(wake_mutex_);
    for (const auto& [id, wake] : wakers_)
        wake();
}

} // namespace trevano
