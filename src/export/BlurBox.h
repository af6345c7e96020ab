#pragma once

#include <QRect>

namespace trevano {

// What a place to blur shows.
enum class BlurKind { Face, Plate };

// A place to blur in a picture, in the picture's pixels.
struct BlurBox {
    QRect rect;
    BlurKind kind = BlurKind::Face;

    friend bool operator==(const BlurBox&, const BlurBox&) = default;
};

} // namespace trevano
