#pragma once

#include "core/recording/RecordingOptions.h"
#include "core/recording/RecordingRequest.h"

#include <vector>

namespace trevano {

// A simulated drive for one recording: speeds per second (0 to 70 mph), a route from a
// real-looking starting point, GPS fixes at 1 Hz ('V' until the receiver locks) and
// G-sensor samples at 10 Hz with road noise, on the recorder's axes: X forward/backward
// (speeding up, braking), Y left/right (turns), Z up/down around rest (bumps). Event and
// manual recordings carry a harsh braking (about -1 g on X) in their middle.
// Deterministic for a given request (seed).
class DemoDrive {
public:
    explicit DemoDrive(const RecordingRequest& request);

    const std::vector<int>& speedsMph() const { return m_speeds_mph; }
    // Samples in time order: per second an 'M' at +0 ms, the 'G' at +50 ms, then 'M' at
    // +100 ... +900 ms.
    const std::vector<SensorSample>& samples() const { return m_samples; }

    static constexpr int kGpsOffsetInSecond_ms = 50;
    // Drives start in one of this many places, chosen by the seed modulo the count.
    static constexpr int kPlaceCount = 8;

private:
    std::vector<int> m_speeds_mph;
    std::vector<SensorSample> m_samples;
};

} // namespace trevano
