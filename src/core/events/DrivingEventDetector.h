#pragma once

#include "core/events/DrivingEvent.h"
#include "core/events/EventDetectionSettings.h"
#include "core/events/VehicleFrame.h"
#include "core/telemetry/Telemetry.h"

#include <QString>

#include <optional>
#include <vector>

namespace trevano {

// What the detection found in one recording's (or trip's) telemetry.
struct DrivingEventDetection {
    std::vector<DrivingEvent> events; // by start, then kind
    // Where braking, acceleration and turns were measured from: the G-sensor, the GPS
    // speed (no G-sensor that moves; turns are then not found), or nothing (neither).
    std::optional<EventMeasurement> manoeuvres_from;
    // How the G-sensor sat in the car, when it was used.
    std::optional<VehicleFrame> frame;
    // Settings that do not make sense (EventDetectionSettings::problem()): nothing was detected.
    QString problem;
};

// Finds driving events in the normalised telemetry of any camera, so it works alike on
// every format the program reads, on a recording the viewer has open and on a whole trip
// (one Telemetry whose times run from the trip's start):
//
//     const DrivingEventDetection found = DrivingEventDetector(settings).detect(telemetry);
//     for (const DrivingEvent& e : found.events) mark(e.start_ms, e.kind);
//
// The G-sensor is measured in the car's frame (VehicleFrame: gravity from the long-term
// level, forward from the GPS speed's changes, else the make's axis convention), so a
// camera mounted at any angle, upside down or turned gives the same events.
class DrivingEventDetector {
public:
    explicit DrivingEventDetector(EventDetectionSettings settings = {});

    DrivingEventDetection detect(const Telemetry& telemetry) const;

    const EventDetectionSettings& settings() const { return m_settings; }

private:
    EventDetectionSettings m_settings;
};

} // namespace trevano
