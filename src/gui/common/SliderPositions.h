#pragma once

#include <cstdint>

class QSlider;

namespace trevano {

// Where a value of a horizontal slider (the progress bar, in milliseconds) lies across it,
// by the same sums the style uses to place the slider's own handle, so whatever is drawn
// over the bar at a position sits under the handle's centre when the bar shows it.
class SliderPositions {
public:
    // The x of a position, in the slider's coordinates; positions past the end are at the end.
    static int xOf(const QSlider& bar, std::uint32_t position_ms);
    // The position under x, as the slider itself seeks to it.
    static std::uint32_t positionAt(const QSlider& bar, int x);
};

} // namespace trevano
