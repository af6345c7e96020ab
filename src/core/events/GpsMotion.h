#pragma once

#include "core/events/DrivingEvent.h"
#include "core/telemetry/GpsFix.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace trevano {

// One valid fix as the detector uses it: a speed (the receiver's, or from the distance to
// the fixes beside it when the file gives none) and a course where the car moved.
struct MotionFix {
    std::uint32_t time_ms = 0;
    double latitude_deg = 0;
    double longitude_deg = 0;
    std::optional<double> speed_mps;
    std::optional<double> course_deg;
};

// The car's motion between two consecutive valid fixes: the change of speed (forward
// acceleration, negative when braking) and, where the course is known at both ends, the
// acceleration towards the right that the change of course asks for (negative to the left).
struct MotionInterval {
    std::uint32_t from_ms = 0;
    std::uint32_t to_ms = 0;
    double longitudinal_g = 0;
    std::optional<double> lateral_g;
};

// A recording's valid fixes seen as the car's motion: what the forward axis is checked
// against, and what braking, stops, speeding and GPS outages are found from.
class GpsMotion {
public:
    explicit GpsMotion(const std::vector<GpsFix>& fixes);

    // Valid fixes on the globe, in time order.
    const std::vector<MotionFix>& fixes() const { return m_fixes; }
    // Consecutive fixes with speeds at most kLongestIntervalMs apart.
    const std::vector<MotionInterval>& intervals() const { return m_intervals; }
    // The times of the fixes the receiver wrote without a valid position, in time order.
    const std::vector<std::uint32_t>& notValidTimes() const { return m_not_valid_ms; }
    // The usual time between valid fixes (the median), at most kLongestIntervalMs; 0 when
    // there are too few to tell.
    std::uint32_t fixIntervalMs() const { return m_fix_interval_ms; }

    // Where the car was at a moment: between two fixes at most kLongestIntervalMs apart
    // (interpolated), or at a fix within kNearestFixMs; nothing otherwise.
    std::optional<EventPosition> positionAt(std::uint32_t time_ms) const;

    // Intervals longer than this tell too little of what happened within them.
    static constexpr std::uint32_t kLongestIntervalMs = 2500;
    static constexpr std::uint32_t kNearestFixMs = 1500;
    // A speed beyond this (the speed of sound) is a damaged record, not a car's: the fix's
    // speed then comes from the positions.
    static constexpr double kFastestMps = 340.0;
    // Below this speed a course says nothing (receivers report noise for a standing car).
    static constexpr double kLeastCourseSpeedMps = 3.0;

private:
    std::vector<MotionFix> m_fixes;
    std::vector<MotionInterval> m_intervals;
    std::vector<std::uint32_t> m_not_valid_ms;
    std::uint32_t m_fix_interval_ms = 0;
};

} // namespace trevano
