#pragma once

#include "engine/BoundedQueue.h"
#include "engine/Demuxer.h"
#include "core/common/FfmpegHandles.h"

#include <QString>

#include <cstdint>

namespace trevano {

class MediaFile;

// A decoded picture on its way to the renderer, or the end of the stream with the
// time at which the last picture stops being current.
struct VideoFrameItem {
    enum class Kind { Frame, EndOfStream };
    Kind kind = Kind::Frame;
    std::uint64_t generation = 0;
    FramePtr frame;
    std::int64_t time_us = 0;
    std::int64_t duration_us = 0;
};

using VideoFrameQueue = BoundedQueue<VideoFrameItem>;

// The video decoder stage. After a restart it skips the pictures that end before
// the target, so the first picture it delivers is the one showing the target time.
class VideoDecoder {
public:
    VideoDecoder(MediaFile& file, PacketQueue& packets, VideoFrameQueue& frames);

    // Opens the codec (with frame threads); false and a reason when it cannot.
    bool open(QString* error);
    void run();

private:
    bool receiveFrames();
    bool deliver(VideoFrameItem item);

    MediaFile& file_;
    PacketQueue& packets_;
    VideoFrameQueue& frames_;
    CodecContextPtr codec_;

    std::uint64_t generation_ = 0;
    std::int64_t skip_until_us_ = 0;
    bool skipping_ = false;
    bool delivered_in_generation_ = false;
    std::int64_t last_end_us_ = 0;
    // The last skipped picture: shown when the target lies beyond the last picture.
    VideoFrameItem last_skipped_;
};

} // namespace trevano
