#include "engine/VideoRenderer.h"

#include "engine/FrameSink.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace trevano {

namespace {
// The program's progress bar and time read-outs follow the status reports.
constexpr auto kStatusInterval = std::chrono::milliseconds(100);
// A status report that falls due shortly before a picture waits for it, so the
// thread wakes once for both; each wake-up of an idle processor costs far more
// than the work done in it.
constexpr auto kStatusMayWaitForPicture = std::chrono::milliseconds(40);

std::uint32_t toMilliseconds(std::int64_t time_us) {
    return static_cast<std::uint32_t>(std::max<std::int64_t>(0, (time_us + 500) / 1000));
}

// The conversion of a shown picture at its own size, for a sink that asks for it. It
// holds a new reference to the decoded picture's buffers (no copy of the pixels), which
// the decoder never writes again while referenced, so converting later on another
// thread is safe; each call converts afresh with a converter of its own.
FrameSink::FullSizeConversion fullSizeConversion(const AVFrame& frame, int brightness_level) {
    std::shared_ptr<AVFrame> source(av_frame_clone(&frame), FrameFreer());
    if (!source)
        return {};
    return [source, brightness_level] {
        FrameConverter converter(1);
        return converter.convert(*source, QSize(source->width, source->height), brightness_level);
    };
}
} // namespace

VideoRenderer::VideoRenderer(PlaybackClock& clock, VideoFrameQueue& frames, std::int64_t frame_interval_us,
                             const std::atomic<FrameSink*>& sink, const std::atomic<int>& brightness,
                             RendererHooks hooks)
    : clock_(clock)
    , frames_(frames)
    , frame_interval_us_(frame_interval_us)
    , sink_(sink)
    , brightness_(brightness)
    , hooks_(std::move(hooks)) {
    member_ = clock_.join([this] { wake(); });
    // The first view on the clock starts the timeline afresh, at normal speed (as the
    // window shows after every start); a view that joins others picks up their position.
    if (!clock_.hasOtherAttachedMember(member_)) {
        clock_.setSpeed(100);
        clock_.seek(0, SeekMode::ExactFrame);
    }
    clock_.setPaused(member_, false);
}

VideoRenderer::~VideoRenderer() {
    leaveClock();
}

void VideoRenderer::leaveClock() {
    {
        std::lock_guard lock(mutex_);
        if (left_clock_)
            return;
        left_clock_ = true;
    }
    clock_.leave(member_);
}

void VideoRenderer::wake() {
    {
        std::lock_guard lock(mutex_);
        wake_pending_ = true;
    }
    wake_condition_.notify_all();
}

void VideoRenderer::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_requested_ = true;
        wake_pending_ = true;
    }
    wake_condition_.notify_all();
    // A stopped player must not hold the other one.
    leaveClock();
}

bool VideoRenderer::stopping() const {
    std::lock_guard lock(mutex_);
    return stop_requested_;
}

void VideoRenderer::pause() {
    {
        std::lock_guard lock(mutex_);
        if (ended_ || paused_ || stop_requested_)
            return;
        paused_ = true;
    }
    clock_.setPaused(member_, true);
}

bool VideoRenderer::resume() {
    bool was_ended = false;
    std::int64_t position_us = 0;
    {
        std::lock_guard lock(mutex_);
        if (stop_requested_ || (!paused_ && !ended_))
            return false;
        was_ended = ended_;
        paused_ = false;
        ended_ = false;
        stepped_to_us_.reset();
        position_us = shown_time_us_;
        if (was_ended)
            refollow_ = true;
    }
    if (was_ended) {
        // Back on the timeline: a player that others are following joins them where
        // they are; alone, it takes the timeline to where it stands.
        const bool others = clock_.hasOtherAttachedMember(member_);
        clock_.setDetached(member_, false);
        if (!others)
            clock_.seek(position_us, SeekMode::ExactFrame);
    }
    clock_.setPaused(member_, false);
    wake();
    return true;
}

bool VideoRenderer::seek(std::int64_t target_us, SeekMode mode) {
    bool halted = false;
    {
        std::lock_guard lock(mutex_);
        if (stop_requested_)
            return false;
        halted = ended_;
        shown_time_us_ = target_us;
        stepped_to_us_.reset();
        if (halted)
            local_seek_ = PipelineSeek{0, target_us, mode};
    }
    if (!halted)
        clock_.seek(target_us, mode);
    wake();
    return true;
}

bool VideoRenderer::step(StepDirection direction) {
    std::int64_t picture_us = 0;
    {
        std::lock_guard lock(mutex_);
        if (!opened_ || (!paused_ && !ended_))
            return false;
        // From the picture the last step went to when steps come faster than pictures:
        // thirty presses are thirty pictures, however quickly they come.
        const std::int64_t offset =
            direction == StepDirection::Forward ? frame_interval_us_ : -frame_interval_us_;
        picture_us = std::max<std::int64_t>(0, stepped_to_us_.value_or(shown_time_us_) + offset);
    }
    // A point a quarter interval into the neighbouring picture, so rounding of picture
    // times cannot land the seek on the current one again.
    const bool moved = seek(picture_us + frame_interval_us_ / 4, SeekMode::ExactFrame);
    if (moved) {
        std::lock_guard lock(mutex_);
        stepped_to_us_ = picture_us;
    }
    return moved;
}

void VideoRenderer::restartAtClock() {
    {
        std::lock_guard lock(mutex_);
        if (stop_requested_)
            return;
        restart_at_clock_ = true;
    }
    wake();
}

ViewStatus VideoRenderer::status() const {
    std::lock_guard lock(mutex_);
    ViewStatus status;
    status.position_ms = toMilliseconds(shown_time_us_);
    if (stop_requested_)
        status.state = PlaybackState::Idle;
    else if (!opened_)
        status.state = PlaybackState::Opening;
    else if (ended_)
        status.state = PlaybackState::Ended;
    else if (paused_)
        status.state = PlaybackState::Paused;
    else
        status.state = PlaybackState::Playing;
    return status;
}

PlaybackStatistics VideoRenderer::statistics() const {
    std::lock_guard lock(mutex_);
    return statistics_;
}

PlaybackFailure VideoRenderer::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void VideoRenderer::waitUntil(Clock::time_point deadline) {
    bool woken = false;
    {
        std::unique_lock lock(mutex_);
        woken = wake_condition_.wait_until(lock, deadline, [&] { return wake_pending_ || stop_requested_; });
        wake_pending_ = false;
    }
    if (woken)
        return;
    // Late by more than a picture interval as the clock runs now (shorter above 100 %).
    const int speed_percent = std::max(1, clock_.snapshot().speed_percent);
    if (Clock::now() - deadline > std::chrono::microseconds(frame_interval_us_ * 100 / speed_percent))
        woke_late_ = true;
}

VideoRenderer::Clock::time_point VideoRenderer::frameDeadline(std::int64_t time_us,
                                                              Clock::time_point status_deadline) const {
    const auto wait = clock_.wallTimeUntil(time_us);
    const auto now = Clock::now();
    if (wait > status_deadline + kStatusMayWaitForPicture - now)
        return status_deadline;
    return now + wait;
}

void VideoRenderer::deliver(const AVFrame& frame, std::int64_t time_us, const QImage& converted,
                            int converted_brightness) {
    FrameSink* sink = sink_.load();
    if (!sink)
        return;
    delivered_size_ = sink->frameSize();
    delivered_brightness_ = brightness_.load();
    if (delivered_size_.isEmpty())
        return;
    const bool converted_fits = !converted.isNull() &&
                                converted.size() == FrameConverter::fittedSize(frame, delivered_size_) &&
                                converted_brightness == delivered_brightness_;
    const QImage image =
        converted_fits ? converted : converter_.convert(frame, delivered_size_, delivered_brightness_);
    if (!image.isNull())
        sink->presentFrameWithFullSize(image, toMilliseconds(time_us),
                                       fullSizeConversion(frame, delivered_brightness_));
}

void VideoRenderer::refreshStillPicture() {
    // A paused or halted picture follows a new brightness or view size at once.
    FrameSink* sink = sink_.load();
    if (!sink || !shown_frame_)
        return;
    if (sink->frameSize() != delivered_size_ || brightness_.load() != delivered_brightness_)
        deliver(*shown_frame_, shown_frame_time_us_);
}

void VideoRenderer::present(VideoFrameItem& item) {
    woke_late_ = false;
    deliver(*item.frame, item.time_us, item.picture, item.picture_brightness);
    item.picture = QImage(); // the view holds its own reference
    shown_frame_ = std::move(item.frame);
    shown_frame_time_us_ = item.time_us;
    {
        std::lock_guard lock(mutex_);
        shown_time_us_ = item.time_us;
        ++statistics_.frames_shown;
    }
    if (!stopping())
        hooks_.frame_shown(toMilliseconds(item.time_us));
}

void VideoRenderer::haltAtEnd(PlaybackFailure failure) {
    const bool failed = failure.failed();
    {
        std::lock_guard lock(mutex_);
        if (ended_ || stop_requested_)
            return;
        ended_ = true;
        if (failed)
            failure_ = std::move(failure);
        // A step or seek past the last picture leaves that picture on screen: it is where
        // the view stands, and where the next step back counts from.
        stepped_to_us_.reset();
        if (shown_frame_)
            shown_time_us_ = shown_frame_time_us_;
    }
    clock_.setDetached(member_, true);
    // A file that ends early is not the end of its view: the failure is reported instead.
    if (failed)
        hooks_.failed();
    else
        hooks_.reached_end();
}

void VideoRenderer::run() {
    auto next_status = Clock::now() + kStatusInterval;
    while (true) {
        std::optional<PipelineSeek> local_seek;
        bool refollow = false;
        bool restart_at_clock = false;
        bool ended = false;
        bool opened = false;
        {
            std::lock_guard lock(mutex_);
            if (stop_requested_)
                break;
            local_seek.swap(local_seek_);
            refollow = std::exchange(refollow_, false);
            restart_at_clock = std::exchange(restart_at_clock_, false);
            ended = ended_;
            opened = opened_;
        }

        if (local_seek) {
            pipeline_generation_ = hooks_.restart_pipeline(*local_seek);
            awaiting_first_picture_ = true;
        } else if (!ended) {
            const PlaybackClock::Snapshot timeline = clock_.snapshot();
            if (refollow || timeline.generation != followed_generation_) {
                followed_generation_ = timeline.generation;
                pipeline_generation_ =
                    hooks_.restart_pipeline(PipelineSeek{0, timeline.position_us, timeline.seek_mode});
                awaiting_first_picture_ = true;
            } else if (restart_at_clock) {
                // The clock runs on meanwhile (the others do not wait for this view):
                // the first picture is shown at once and the late ones after it are
                // dropped until the view has caught up, as after a seek.
                pipeline_generation_ =
                    hooks_.restart_pipeline(PipelineSeek{0, timeline.position_us, SeekMode::ExactFrame});
                awaiting_first_picture_ = true;
            }
        }

        const auto now = Clock::now();
        if (opened && now >= next_status) {
            hooks_.status_tick();
            next_status = std::max(next_status + kStatusInterval, now);
            continue;
        }

        // Pictures of an earlier generation were decoded before a seek: drop them.
        frames_.removeIf([&](const VideoFrameItem& item) { return item.generation != pipeline_generation_; });
        bool has_front = false;
        bool has_second = false;
        std::int64_t front_time_us = 0;
        std::int64_t second_time_us = 0;
        bool front_is_end = false;
        bool second_is_frame = false;
        std::size_t queued = 0;
        frames_.peek(2, [&](const VideoFrameItem& item) {
            if (queued++ == 0) {
                has_front = true;
                front_time_us = item.time_us;
                front_is_end = item.kind == VideoFrameItem::Kind::EndOfStream;
            } else {
                has_second = true;
                second_time_us = item.time_us;
                second_is_frame = item.kind == VideoFrameItem::Kind::Frame;
            }
        });
        if (!has_front) {
            refreshStillPicture();
            waitUntil(next_status);
            continue;
        }

        if (awaiting_first_picture_) {
            // The first picture after a start or seek is shown at once; the clock
            // waits for it before it runs on.
            std::optional<VideoFrameItem> item = frames_.tryPop();
            if (!item || item->generation != pipeline_generation_)
                continue; // a stale picture slipped in after the sweep above
            awaiting_first_picture_ = false;
            if (item->kind == VideoFrameItem::Kind::Frame)
                present(*item);
            if (!ended)
                clock_.markReady(member_, followed_generation_);
            if (!opened) {
                {
                    std::lock_guard lock(mutex_);
                    opened_ = true;
                }
                if (!stopping())
                    hooks_.content_ready();
                next_status = Clock::now();
            }
            if (item->kind == VideoFrameItem::Kind::EndOfStream)
                haltAtEnd(std::move(item->failure)); // nothing at or after the target: the content ends here
            continue;
        }

        if (ended) {
            // Halted: the picture stays until a seek or resume.
            refreshStillPicture();
            waitUntil(next_status);
            continue;
        }

        const auto deadline = frameDeadline(front_time_us, next_status);
        if (Clock::now() < deadline) {
            refreshStillPicture();
            waitUntil(deadline);
            continue;
        }
        if (front_time_us > clock_.snapshot().position_us) {
            waitUntil(Clock::now() + std::chrono::milliseconds(1)); // rounding of the wait
            continue;
        }

        if (front_is_end) {
            std::optional<VideoFrameItem> end = frames_.tryPop();
            if (!end || end->generation != pipeline_generation_ ||
                end->kind != VideoFrameItem::Kind::EndOfStream)
                continue;
            haltAtEnd(std::move(end->failure));
            continue;
        }

        std::optional<VideoFrameItem> item = frames_.tryPop();
        if (!item || item->generation != pipeline_generation_)
            continue;
        const std::int64_t position_us = clock_.snapshot().position_us;
        if (has_second && second_is_frame && second_time_us <= position_us) {
            // Late: its successor is already due, so this picture is skipped.
            std::lock_guard lock(mutex_);
            ++statistics_.frames_dropped;
            if (woke_late_)
                ++statistics_.frames_dropped_after_late_wakeup;
            continue;
        }
        present(*item);
    }
    leaveClock();
}

} // namespace trevano
