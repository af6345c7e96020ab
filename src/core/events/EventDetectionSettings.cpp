/*
 * Checks event settings against fixed ranges, returning the words for the first value that fails,
 * and converts the speed limit between km/h and mph.
 */
#include "core/events/EventDetectionSettings.h"

#include <cmath>

namespace trevano {

namespace {

// Both bounds are inclusive, so 0.05 and 2 g pass; isfinite turns away NaN and infinities before
// the comparisons.
bool within(double value, double least, double greatest) {
    return std::isfinite(value) && value >= least && value <= greatest;
}

} // namespace

QString EventDetectionSettings::problem() const {
    // The four g thresholds share one range, so they are checked from a table; only the first one
    // out of range is reported, in this order.
    const struct {
        const char* what;
        double value;
    } thresholds[] = {
        {"harsh braking", harsh_braking_g},
        {"harsh acceleration", harsh_acceleration_g},
        {"sharp turn", sharp_turn_g},
        {"jolt", jolt_g},
    };
    for (const auto& t : thresholds)
        if (!within(t.value, kLeastThresholdG, kGreatestThresholdG))
            return QStringLiteral("the %1 threshold must be between %2 and %3 g")
                .arg(QLatin1String(t.what))
                .arg(kLeastThresholdG)
                .arg(kGreatestThresholdG);
    // Only an upper bound: the field is unsigned, so 0 ms passes.
    if (low_pass_window_ms > 5000)
        return QStringLiteral("the low-pass window must be at most 5000 ms");
    if (!within(noise_factor, 0, 100))
        return QStringLiteral("the noise factor must be between 0 and 100");
    if (!within(stop_speed_kmh, 0.5, 30))
        return QStringLiteral("the stop speed must be between 0.5 and 30 km/h");
    // Bounds are inclusive: 1000 ms passes, 999 ms fails; 3600000 ms passes, 3600001 fails.
    if (stop_min_ms < kShortestDurationMs)
        return QStringLiteral("a stop must last at least 1 s");
    if (stop_min_ms > kLongestDurationMs)
        return QStringLiteral("a stop must last at most 3600 s");
    if (gps_lost_min_ms < kShortestDurationMs)
        return QStringLiteral("a GPS outage must last at least 1 s");
    if (gps_lost_min_ms > kLongestDurationMs)
        return QStringLiteral("a GPS outage must last at most 3600 s");
    // An unset limit is never checked; a set one is checked in its own unit, so 1000 is accepted
    // in mph as in km/h.
    if (speed_limit && !within(*speed_limit, kLeastSpeedLimit, kGreatestSpeedLimit))
        return QStringLiteral("the speed limit must be between %1 and %2 %3")
            .arg(kLeastSpeedLimit)
            .arg(kGreatestSpeedLimit)
            .arg(SensorUnits::speedUnitText(speed_unit));
    return {};
}

EventDetectionSettings EventDetectionSettings::withSpeedUnit(SpeedUnit unit) const {
    EventDetectionSettings converted = *this;
    converted.speed_unit = unit;
    // Converts only when a limit is set and the unit really changes: 100 km/h becomes 100 /
    // kKilometresPerMile, about 62.14 mph, and going back multiplies, returning 100 up to
    // floating-point error.
    if (speed_limit && unit != speed_unit)
        converted.speed_limit = unit == SpeedUnit::KilometresPerHour
                                    ? *speed_limit * SensorUnits::kKilometresPerMile
                                    : *speed_limit / SensorUnits::kKilometresPerMile;
    return converted;
}

} // namespace trevano
