#pragma once

#include "core/events/DrivingEvent.h"
#include "core/events/EventDetectionSettings.h"
#include "core/events/VehicleFrame.h"
#include "core/telemetry/AccelerationSample.h"

#include <cmath>
#include <vector>

namespace trevano {

class GpsMotion;

// Braking, acceleration, sharp turns and jolts from a G-sensor's samples, measured in the
// car's frame: every reading less the long-term level, along forward, right and up.
// Forward and right pass a centred moving average of settings.low_pass_window_ms; the
// vertical keeps its spikes and loses only what is slower than two seconds (a hill, a
// sensor that settles). A threshold counts only where it also stands noise_factor times
// above the recording's own noise: for forward and right the noise is what the moving
// average takes away (the rattle above its band) as it remains after averaging; for the
// vertical, the robust spread of the vertical itself.
class AccelerationEventFinder {
public:
    // samples in time order.
    static std::vector<DrivingEvent> find(const std::vector<AccelerationSample>& samples,
                                          const VehicleFrame& frame, const GpsMotion& motion,
                                          const EventDetectionSettings& settings);

    // Whether a G-sensor's samples say anything: a sensor that reads the same on every
    // axis throughout (all zeros, a constant offset, too few samples) does not.
    static bool moves(const std::vector<AccelerationSample>& samples);

    // Whether a sample is a reading at all: finite, and within kLargestReadingG on every
    // axis (sensors in cars read up to 16 g; a damaged record can hold anything).
    static bool usable(const AccelerationSample& s) {
        return std::abs(s.x_g) <= kLargestReadingG && std::abs(s.y_g) <= kLargestReadingG &&
               std::abs(s.z_g) <= kLargestReadingG;
    }
    static constexpr double kLargestReadingG = 64.0;

    // Points further apart than this are a gap in the data: no event spans it.
    static constexpr std::uint32_t kBreakGapMs = 2500;
    // The vertical's slow part, taken away before spikes are looked for.
    static constexpr std::uint32_t kVerticalTrendWindowMs = 2000;
    // A sensor whose every axis stays within this range reads nothing.
    static constexpr double kLeastRangeG = 0.02;
    static constexpr std::size_t kLeastSamples = 10;
};

} // namespace trevano
