#pragma once

#include <cstdint>

namespace trevano {

// One acceleration reading of a recording's G-sensor, in g (9.80665 m/s²) per axis as the
// camera orients them.
struct AccelerationSample {
    std::uint32_t time_ms = 0; // from the recording's start
    double x_g = 0;
    double y_g = 0;
    double z_g = 0;

    static constexpr double kMetresPerSecondSquaredPerG = 9.80665;
};

} // namespace trevano
