#pragma once

#include "engine/PlayerRecords.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace trevano {

// The one timeline that the views of a recording follow, so they all show the same
// moment. Each view joins as a member; the clock runs only while every attached
// member plays and has its picture for the current position, so a view that pauses,
// seeks or is still opening holds the others at the same instant. A member that reached the end of its
// content detaches and no longer holds anyone. Every seek bumps the generation: members that see a new
// generation move their pipelines to the clock's position and drop everything older.
class PlaybackClock {
public:
    using MemberId = std::uint64_t;
    using Clock = std::chrono::steady_clock;

    struct Snapshot {
        std::int64_t position_us = 0;
        std::uint64_t generation = 0;
        SeekMode seek_mode = SeekMode::ExactFrame;
        bool running = false;
        int speed_percent = 100;
    };

    PlaybackClock() = default;
    PlaybackClock(const PlaybackClock&) = delete;
    PlaybackClock& operator=(const PlaybackClock&) = delete;

    // A new member is attached, paused and not ready. wake is called (on whatever
    // thread changed the clock) after every change; it must only signal, never block.
    MemberId join(std::function<void()> wake);
    // After leave returns, the member's wake function is no longer called.
    void leave(MemberId member);

    void setPaused(MemberId member, bool paused);
    // A detached member neither holds the clock nor follows its seeks.
    void setDetached(MemberId member, bool detached);
    // The member shows its picture for the given generation.
    void markReady(MemberId member, std::uint64_t generation);
    bool hasOtherAttachedMember(MemberId member) const;

    // Moves the timeline and bumps the generation; a request for the position that
    // the attached members are still seeking to is merged into that seek.
    void seek(std::int64_t position_us, SeekMode mode);
    void setSpeed(int percent);

    Snapshot snapshot() const;
    // Wall time until the timeline reaches position_us: zero when it has, max() when
    // it is held before it.
    Clock::duration wallTimeUntil(std::int64_t position_us) const;

private:
    struct Member {
        bool paused = true;
        bool detached = false;
        std::uint64_t ready_generation = 0;
        bool ready = false;
    };

    std::int64_t positionLocked(Clock::time_point now) const;
    bool shouldRunLocked() const;
    void updateRunningLocked(Clock::time_point now);
    void wakeMembers();

    mutable std::mutex mutex_;
    std::map<MemberId, Member> members_;
    MemberId next_member_ = 1;
    std::int64_t base_position_us_ = 0;
    Clock::time_point base_time_{};
    bool running_ = false;
    int speed_percent_ = 100;
    std::uint64_t generation_ = 1;
    std::int64_t seek_target_us_ = 0;
    SeekMode seek_mode_ = SeekMode::ExactFrame;

    // Separate from mutex_ so wake functions never run under the timeline lock.
    mutable std::mutex wake_mutex_;
    std::map<MemberId, std::function<void()>> wakers_;
};

} // namespace trevano
