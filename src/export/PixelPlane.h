#pragma once

#include <QtGlobal>

namespace trevano {

// Pixels written in place, as the vision module's blur takes them: one plane of a YUV
// picture (one byte a pixel) or an RGB picture's interleaved bytes (three or four a pixel).
struct PixelPlane {
    uchar* bits = nullptr;
    int width_px = 0;
    int height_px = 0;
    qsizetype bytes_per_line = 0;
    int bytes_per_pixel = 1;
};

} // namespace trevano
