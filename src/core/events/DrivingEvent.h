#pragma once

#include <cstdint>
#include <optional>

namespace trevano {

// What happened. The order is the order the command line, the lists and the marks use.
enum class DrivingEventKind {
    HarshBraking,
    HarshAcceleration,
    SharpTurnLeft,
    SharpTurnRight,
    Jolt,     // a short vertical spike: a pothole, a kerb, an impact
    Speeding, // above the limit the user set
    Stop,     // standing still long enough to count
    GpsLost,  // no valid fix for a while, moving before and after
};

// The unit of an event's peak value.
enum class EventPeakUnit {
    G,                 // acceleration in g (9.80665 m/s²)
    KilometresPerHour, // speeding, when the user works in km/h
    MilesPerHour,      // speeding, when the user works in mph
    Seconds,           // how long a stop or a GPS outage lasted
};

// What an event was measured from. Braking and acceleration come from the G-sensor when the
// recording has one that moves, else from the changes of the GPS speed (a GPS receiver
// averages over its fix interval, so such peaks read lower than a sensor's).
enum class EventMeasurement {
    Accelerometer,
    GpsSpeed,
    GpsFixes, // stops, GPS outages and speeding: the fixes themselves
};

struct EventPosition {
    double latitude_deg = 0;
    double longitude_deg = 0;
    bool operator==(const EventPosition&) const = default;
};

// One detected event on a recording's (or a trip's) timeline.
struct DrivingEvent {
    DrivingEventKind kind = DrivingEventKind::HarshBraking;
    std::uint32_t start_ms = 0; // from the recording's or the trip's start
    std::uint32_t end_ms = 0;   // at or after start_ms
    std::uint32_t peak_ms = 0;  // when the peak value was reached, within start..end
    double peak = 0;            // always positive: braking 0.6 means a deceleration of 0.6 g
    EventPeakUnit unit = EventPeakUnit::G;
    EventMeasurement measurement = EventMeasurement::Accelerometer;
    std::optional<EventPosition> position; // at the peak, where a valid fix tells

    std::uint32_t durationMs() const { return end_ms - start_ms; }
};

} // namespace trevano
