#pragma once

#include "export/PixelPlane.h"

#include <QRect>

namespace trevano {

// The blur of a place found in a picture: Gaussian, strong in proportion to the place
// (features a tenth of its longer side, eyes or characters, are gone), in place.
class RegionBlur {
public:
    // A region is shrunk to about this many pixels along its longer side before it is
    // blurred and stretched back: the same strong blur at a cost that does not grow with
    // the region's size.
    static constexpr int kWorkSide_px = 32;
    // The blur's standard deviation as a share of the region's longer side.
    static constexpr double kSigmaPerSide = 0.12;

    // rect lies inside the plane.
    static void blur(const PixelPlane& plane, const QRect& rect);
};

} // namespace trevano
