#pragma once

#include "core/events/DrivingEvent.h"
#include "core/events/EventDetectionSettings.h"

#include <vector>

namespace trevano {

class GpsMotion;

// The events the GPS tells: stops, GPS outages, speeding, and, for a recording without a
// G-sensor that moves, braking and acceleration from the changes of the GPS speed.
class GpsEventFinder {
public:
    // Under the stop speed for at least stop_min_ms. The stop begins and ends where the
    // speed crosses the stop speed (between two fixes at most GpsMotion::kLongestIntervalMs
    // apart, in proportion), else at its first and last slow fix. Slow fixes further apart
    // than that still make one stop when the car moved less than kStopDriftM between them
    // (a car park without sky). Peak: how long it lasted, in seconds.
    static std::vector<DrivingEvent> stops(const GpsMotion& motion, const EventDetectionSettings& settings);
    // No valid fix for at least gps_lost_min_ms between two valid fixes, each at the stop
    // speed or faster. The outage begins with the first fix the receiver wrote without a
    // position, or where the next fix was due (GpsMotion::fixIntervalMs), and ends with the
    // next valid fix. Peak: its length in seconds; position: the last fix before.
    static std::vector<DrivingEvent> outages(const GpsMotion& motion, const EventDetectionSettings& settings);
    // Above the user's limit (none when it is off); stretches at most kSpeedingMergeMs
    // apart are one. Peak: the highest speed, in the settings' unit.
    static std::vector<DrivingEvent> speeding(const GpsMotion& motion,
                                              const EventDetectionSettings& settings);
    // Braking and acceleration from the speed's change between consecutive fixes. Each peak
    // is an average over its fix interval, so it reads lower than a G-sensor's would.
    static std::vector<DrivingEvent> speedChanges(const GpsMotion& motion,
                                                  const EventDetectionSettings& settings);

    static constexpr double kStopDriftM = 50.0;
    static constexpr std::uint32_t kSpeedingMergeMs = 3000;
};

} // namespace trevano
