#pragma once

#include "engine/FfmpegHandles.h"

#include <QImage>
#include <QSize>

namespace trevano {

// Converts a decoded picture straight to the view's size as a QImage, with the
// player's brightness applied in the same pass.
class FrameConverter {
public:
    static constexpr int kMinimumBrightness = 1;
    static constexpr int kNeutralBrightness = 5;
    static constexpr int kMaximumBrightness = 9;

    // A null image when the size is empty or the conversion is impossible.
    QImage convert(const AVFrame& frame, QSize size, int brightness_level);

private:
    ScaleContextPtr context_;
    int configured_brightness_ = 0;
};

} // namespace trevano
