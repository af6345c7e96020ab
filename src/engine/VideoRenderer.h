#pragma once

#include "engine/FrameConverter.h"
#include "engine/PlaybackClock.h"
#include "engine/PlaybackStatistics.h"
#include "engine/PlayerRecords.h"
#include "engine/VideoDecoder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace trevano {

class FrameSink;

enum class StepDirection { Forward, Backward };

// What the renderer asks of the player around it. All hooks run on the renderer's thread.
struct RendererHooks {
    std::function<std::uint64_t(const PipelineSeek& where)> restart_pipeline; // returns the generation
    std::function<void()> content_ready;
    std::function<void()> status_tick;
    std::function<void()> reached_end;
    std::function<void()> failed; // halted early: the file could not be read to its end
    std::function<void(std::uint32_t time_ms)> frame_shown;
};

// The renderer stage: follows the shared clock, shows each picture when its time
// comes (dropping the ones that are already late), reports status at a steady
// pace and notices the end. Control calls from other threads only record what is
// wanted and wake the renderer's thread, which acts on it.
class VideoRenderer {
public:
    VideoRenderer(PlaybackClock& clock, VideoFrameQueue& frames, std::int64_t frame_interval_us,
                  const std::atomic<FrameSink*>& sink, const std::atomic<int>& brightness,
                  RendererHooks hooks);
    ~VideoRenderer();

    void pause();
    bool resume();
    bool seek(std::int64_t target_us, SeekMode mode);
    bool step(StepDirection direction);
    // Restarts this view's pipeline where the clock stands, without moving the clock
    // or holding the other views: a stage added to the pipeline (the sound) then
    // starts from the moment on screen. A view halted at its end restarts with its
    // next seek or resume instead.
    void restartAtClock();
    ViewStatus status() const;
    PlaybackStatistics statistics() const;
    // Why the renderer halted early; stays once set, for the file will not read further.
    PlaybackFailure failure() const;

    void wake();
    void stop();
    void run();

private:
    using Clock = std::chrono::steady_clock;

    void leaveClock();
    void waitUntil(Clock::time_point deadline);
    void present(VideoFrameItem& item);
    void deliver(const AVFrame& frame, std::int64_t time_us, const QImage& converted = {},
                 int converted_brightness = 0);
    void refreshStillPicture();
    void haltAtEnd(PlaybackFailure failure);
    bool stopping() const;
    Clock::time_point frameDeadline(std::int64_t time_us, Clock::time_point status_deadline) const;

    PlaybackClock& clock_;
    VideoFrameQueue& frames_;
    const std::int64_t frame_interval_us_;
    const std::atomic<FrameSink*>& sink_;
    const std::atomic<int>& brightness_;
    RendererHooks hooks_;
    PlaybackClock::MemberId member_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_condition_;
    bool wake_pending_ = false;
    bool stop_requested_ = false;
    bool left_clock_ = false;
    bool opened_ = false;
    bool paused_ = false;
    bool ended_ = false;                     // halted at the end; detached from the clock
    bool refollow_ = false;                  // re-attached: move to the clock's position
    bool restart_at_clock_ = false;          // restart the pipeline where the clock stands
    std::optional<PipelineSeek> local_seek_; // a seek while halted moves only this player
    std::int64_t shown_time_us_ = 0;
    // The picture time the last step went to, while steps follow one another: the next
    // step counts from it even when the picture has not been shown yet.
    std::optional<std::int64_t> stepped_to_us_;
    PlaybackStatistics statistics_;
    PlaybackFailure failure_;

    // Owned by the renderer's thread.
    FrameConverter converter_;
    FramePtr shown_frame_; // kept to redraw a still picture at a new brightness or size
    std::int64_t shown_frame_time_us_ = 0;
    QSize delivered_size_;
    int delivered_brightness_ = 0;
    std::uint64_t followed_generation_ = 0;
    std::uint64_t pipeline_generation_ = 0;
    bool awaiting_first_picture_ = false;
    bool woke_late_ = false; // since the last picture shown
};

} // namespace trevano
