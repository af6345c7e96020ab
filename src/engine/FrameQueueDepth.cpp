#include "engine/FrameQueueDepth.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>

namespace trevano {

FrameQueueDepth FrameQueueDepth::forPictures(std::size_t decoded_picture_bytes, int views) {
    FrameQueueDepth depth;
    if (decoded_picture_bytes == 0)
        return depth;
    const std::size_t budget = kAllViewsBudgetBytes / static_cast<std::size_t>(std::max(1, views));
    depth.capacity = std::clamp(budget / decoded_picture_bytes, kFewestPictures, kMostPictures);
    depth.refill_at = std::max<std::size_t>(1, depth.capacity / 4);
    return depth;
}

std::size_t FrameQueueDepth::decodedPictureBytes(int width, int height, int pixel_format) {
    if (width <= 0 || height <= 0)
        return 0;
    const int bytes =
        pixel_format >= 0 && pixel_format < AV_PIX_FMT_NB
            ? av_image_get_buffer_size(static_cast<AVPixelFormat>(pixel_format), width, height, 1)
            : -1;
    if (bytes > 0)
        return static_cast<std::size_t>(bytes);
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3 / 2;
}

} // namespace trevano
