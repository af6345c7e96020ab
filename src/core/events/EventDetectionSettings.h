#pragma once

#include "core/sensor/SensorUnits.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace trevano {

// What counts as an event. The defaults and the figures they rest on:
// - harsh braking 0.35 g: road design takes 3.4 m/s² (0.35 g) as the deceleration most
//   drivers exceed only when they must stop for something unexpected (AASHTO's stopping
//   sight distance); everyday stops stay between 0.1 and 0.25 g, a full emergency stop
//   on a dry road reaches 0.8 to 1 g.
// - harsh acceleration 0.30 g: an ordinary car at full throttle (0 to 100 km/h in 9 to
//   10 s) averages 0.28 to 0.31 g; everyday starts stay between 0.1 and 0.2 g.
// - sharp turn 0.40 g: the side friction road design lets drivers use in curves (AASHTO)
//   runs from 0.40 g at 15 km/h down to 0.08 g at 130 km/h, so 0.40 g is beyond what
//   drivers accept at any speed.
// - jolt 0.5 g: the recorder's own ECO report counts a vertical reading beyond 0.5 g as
//   an up/down violation, and its panel lights the orange lamp from 0.7 g; a pothole or
//   a kerb gives spikes of 0.5 to 2 g lasting a tenth of a second.
// - the 0.5 s low-pass: braking and cornering build up over half a second or more, engine
//   vibration and road texture lie above 5 Hz; a 0.5 s average keeps the first and
//   removes the second (a 0.1 s knock keeps a fifth of its height).
// - a stop is under 3 km/h for 60 s; GPS is lost when no valid fix came for 10 s while
//   the car moved (at the stop speed or more) before and after.
// - speeding is off until the user sets a limit.
// Every threshold is also raised to noise_factor times the recording's own noise (a
// robust standard deviation), so a sensor that only rattles gives no event.
struct EventDetectionSettings {
    double harsh_braking_g = 0.35;
    double harsh_acceleration_g = 0.30;
    double sharp_turn_g = 0.40;
    double jolt_g = 0.50;
    std::uint32_t low_pass_window_ms = 500;
    // Events of one kind closer than this are one event.
    std::uint32_t merge_gap_ms = 1000;
    double noise_factor = 5.0;

    double stop_speed_kmh = 3.0;
    std::uint32_t stop_min_ms = 60000;
    std::uint32_t gps_lost_min_ms = 10000;

    // Off when empty; in speed_unit, which is also the unit of speeding peaks.
    std::optional<double> speed_limit;
    SpeedUnit speed_unit = SpeedUnit::KilometresPerHour;

    // Empty when every value makes sense; otherwise what is wrong, in words a dialog or the
    // command line can show ("the harsh braking threshold must be between 0.05 and 2 g").
    QString problem() const;

    // The same settings with the speed limit in another unit (converted, not rounded).
    EventDetectionSettings withSpeedUnit(SpeedUnit unit) const;

    static constexpr double kLeastThresholdG = 0.05;
    static constexpr double kGreatestThresholdG = 2.0;
    // A stop and a GPS outage last from a second to an hour.
    static constexpr std::uint32_t kShortestDurationMs = 1000;
    static constexpr std::uint32_t kLongestDurationMs = 3600000;
    // In speed_unit.
    static constexpr double kLeastSpeedLimit = 1;
    static constexpr double kGreatestSpeedLimit = 1000;
};

} // namespace trevano
