#pragma once

#include "core/common/FfmpegHandles.h"
#include "engine/PicturePool.h"

#include <QImage>
#include <QSize>

namespace trevano {

// Converts a decoded picture to the largest size of its own shape that fits the view
// (the view shows it centred, black around it), as a QImage, with the player's
// brightness applied. A picture made smaller (the usual case: a camera's picture in a
// view of the window) goes into RGB in one pass with swscale's two-tap scaler, about
// half the cost of a filtered scaling at 1080p into a view of 500 pixels; at that size
// its slightly harder edges do not show. A picture made larger is first scaled in its own YUV format
// and then turned into RGB unscaled: both passes have fast paths in libswscale,
// together about a third cheaper than scaling into RGB in one pass.
class FrameConverter {
public:
    // pooled_pictures: how many converted pictures may be alive at once in normal
    // use (queued, shown, painted); their memory is reused.
    explicit FrameConverter(std::size_t pooled_pictures = 2)
        : pictures_(pooled_pictures) {}

    static constexpr int kMinimumBrightness = 1;
    static constexpr int kNeutralBrightness = 5;
    static constexpr int kMaximumBrightness = 9;

    // A null image when the area is empty or the conversion is impossible.
    QImage convert(const AVFrame& frame, QSize area, int brightness_level);

    // The picture's size inside the area, its display shape kept (pixel aspect
    // included); an empty size for an empty area or picture.
    static QSize fittedSize(const AVFrame& frame, QSize area);

private:
    const AVFrame* scaled(const AVFrame& frame, QSize size);
    // The pass into RGB, from the frame's size to size with the scaler (SWS_ flags).
    bool prepareColourContext(const AVFrame& frame, QSize size, int scaler, int brightness_level);

    ScaleContextPtr scale_context_;
    FramePtr scaled_frame_;
    ScaleContextPtr colour_context_;
    int configured_brightness_ = 0;
    PicturePool pictures_;
};

} // namespace trevano
