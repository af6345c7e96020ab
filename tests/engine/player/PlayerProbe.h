#pragma once

#include "engine/ViewPlayer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace trevano {

// Gives a view player events that record what the player reports, and lets a
// test act from inside those callbacks as the controller does.
class PlayerProbe {
public:
    using Clock = std::chrono::steady_clock;
    using Action = std::function<void(ViewPlayer&)>;

    explicit PlayerProbe(ViewPlayer& engine)
        : engine_(engine) {
        ViewEvents events;
        events.opened = [this] { opened(); };
        events.ended = [this] { stopped(); };
        events.status = [this] { statusReported(); };
        events.failed = [this] { failed(); };
        events.frame_shown = [this](std::uint32_t time_ms) { frameShown(time_ms); };
        engine_.setEvents(std::move(events));
    }

    void onOpen(Action action) {
        std::lock_guard lock(mutex_);
        on_open_ = std::move(action);
    }
    void onStatus(Action action) {
        std::lock_guard lock(mutex_);
        on_status_ = std::move(action);
    }
    void onStop(Action action) {
        std::lock_guard lock(mutex_);
        on_stop_ = std::move(action);
    }

    int opens() const {
        std::lock_guard lock(mutex_);
        return opens_;
    }
    int stops() const {
        std::lock_guard lock(mutex_);
        return stops_;
    }
    int failures() const {
        std::lock_guard lock(mutex_);
        return failures_;
    }
    int statuses() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(status_times_.size());
    }
    bool playingReportedBeforeOpen() const {
        std::lock_guard lock(mutex_);
        return playing_before_open_;
    }
    int frameCount() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(frames_.size());
    }
    std::vector<std::uint32_t> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    std::vector<std::uint32_t> framesSince(int index) const {
        std::lock_guard lock(mutex_);
        return {frames_.begin() + std::min<std::size_t>(index, frames_.size()), frames_.end()};
    }
    std::int64_t lastFrame() const {
        std::lock_guard lock(mutex_);
        return frames_.empty() ? std::int64_t(-1) : std::int64_t(frames_.back());
    }
    std::vector<Clock::time_point> statusTimes() const {
        std::lock_guard lock(mutex_);
        return status_times_;
    }

private:
    void opened() { countAndAct(opens_, on_open_); }
    void stopped() { countAndAct(stops_, on_stop_); }
    void failed() {
        std::lock_guard lock(mutex_);
        ++failures_;
    }
    void countAndAct(int& count, const Action& configured) {
        Action action;
        {
            std::lock_guard lock(mutex_);
            ++count;
            action = configured;
        }
        if (action)
            action(engine_);
    }
    void statusReported() {
        const ViewStatus status = engine_.status();
        Action action;
        {
            std::lock_guard lock(mutex_);
            if (status.state == PlaybackState::Playing && opens_ == 0)
                playing_before_open_ = true;
            status_times_.push_back(Clock::now());
            action = on_status_;
        }
        if (action)
            action(engine_);
    }
    void frameShown(std::uint32_t time_ms) {
        std::lock_guard lock(mutex_);
        frames_.push_back(time_ms);
    }

    ViewPlayer& engine_;
    mutable std::mutex mutex_;
    int opens_ = 0;
    int stops_ = 0;
    int failures_ = 0;
    bool playing_before_open_ = false;
    std::vector<std::uint32_t> frames_;
    std::vector<Clock::time_point> status_times_;
    Action on_open_;
    Action on_status_;
    Action on_stop_;
};

} // namespace trevano
