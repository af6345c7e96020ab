#pragma once

#include <cstddef>

namespace trevano {

// How many decoded pictures a view's frame queue holds. Each queued picture keeps its
// decoded frame (3 MB at 1920x1080) beside the picture converted for the view, so a
// fixed count of pictures made the queues of a 1080p pair alone cost over 70 MB. The
// queues of all the views playing together share one budget in bytes instead: small
// pictures still get the full half second of run-ahead, large ones fewer, and never
// fewer than the renderer needs to keep a picture ready while the decoder wakes.
class FrameQueueDepth {
public:
    static constexpr std::size_t kAllViewsBudgetBytes = 24u << 20;
    static constexpr std::size_t kMostPictures = 16; // half a second at the recorder's rate
    static constexpr std::size_t kFewestPictures = 4;

    std::size_t capacity = kMostPictures;
    // The decoder refills the queue once it has drained to this many: it then works
    // in bursts, which costs less processor time than a wake-up per picture.
    std::size_t refill_at = kMostPictures / 4;

    // decoded_picture_bytes: one decoded frame (0 when unknown: the most pictures);
    // views: how many views of the recording play at once.
    static FrameQueueDepth forPictures(std::size_t decoded_picture_bytes, int views);

    // Bytes of a decoded frame of this size in this libavutil pixel format, with the
    // 4:2:0 8-bit size when the format is unknown.
    static std::size_t decodedPictureBytes(int width, int height, int pixel_format);
};

} // namespace trevano
