#pragma once

#include "engine/BoundedQueue.h"
#include "engine/Demuxer.h"
#include "engine/FrameConverter.h"
#include "core/common/FfmpegHandles.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>

namespace trevano {

class FrameSink;
class MediaFile;

// A decoded picture on its way to the renderer, or the end of the stream with the
// time at which the last picture stops being current (and why the stream ended
// early, when it did). The picture comes already
// converted for the view as it was when it was decoded; the decoded frame stays
// with it for a view that has changed size or brightness since.
struct VideoFrameItem {
    enum class Kind { Frame, EndOfStream };
    Kind kind = Kind::Frame;
    std::uint64_t generation = 0;
    FramePtr frame;
    std::int64_t time_us = 0;
    std::int64_t duration_us = 0;
    QImage picture;
    int picture_brightness = 0;
    PlaybackFailure failure;
};

using VideoFrameQueue = BoundedQueue<VideoFrameItem>;

// The video decoder stage. After a restart it skips the pictures that end before
// the target, so the first picture it delivers is the one showing the target time.
// It converts each picture it delivers for the view: the frame queue lets it work
// in bursts, and a processor kept busy through a burst decodes and converts at a
// fraction of the cost of waking once per picture.
class VideoDecoder {
public:
    // latest_generation: the newest restart the player has asked for; packets and
    // pictures of older ones are dropped at once, not decoded and converted first.
    // threads: the codec's threads (DecoderThreadCount); one decodes on the stage's own thread.
    VideoDecoder(MediaFile& file, PacketQueue& packets, VideoFrameQueue& frames, const std::atomic<FrameSink*>& sink,
                 const std::atomic<int>& brightness, const std::atomic<std::uint64_t>& latest_generation,
                 int threads);

    // Opens the codec (with frame threads when it has more than one); false and a reason
    // when it cannot.
    bool open(QString* error);
    void run();

private:
    bool receiveFrames();
    bool deliver(VideoFrameItem item);
    bool superseded(std::uint64_t generation) const { return generation < latest_generation_.load(); }

    MediaFile& file_;
    PacketQueue& packets_;
    VideoFrameQueue& frames_;
    const std::atomic<FrameSink*>& sink_;
    const std::atomic<int>& brightness_;
    const std::atomic<std::uint64_t>& latest_generation_;
    const int threads_;
    CodecContextPtr codec_;
    FrameConverter converter_;

    std::uint64_t generation_ = 0;
    std::int64_t skip_until_us_ = 0;
    bool skipping_ = false;
    bool delivered_in_generation_ = false;
    std::int64_t last_end_us_ = 0;
    // The last skipped picture: shown when the target lies beyond the last picture.
    VideoFrameItem last_skipped_;
};

} // namespace trevano
