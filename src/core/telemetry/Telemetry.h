#pragma once

#include "core/telemetry/AccelerationSample.h"
#include "core/telemetry/GpsFix.h"
#include "core/telemetry/VehicleSignalSample.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace trevano {

// A record a reader could not make sense of, in a file it otherwise read: what came
// before it stays. The information panel stops at it, as it always has for the recorder's
// own records; the library keeps what the reader read after it as well.
struct TelemetryDefect {
    QString message;
    std::size_t fixes_before = 0;        // fixes read before the defective record
    std::size_t acceleration_before = 0; // acceleration samples read before it
    std::size_t vehicle_signals_before = 0;
};

// A recording's GPS fixes and acceleration samples, read from whichever format the camera
// wrote, in time order, and, from a car that records its own signals beside its pictures,
// those signals. Everything that shows, stores or exports sensor data takes this.
struct Telemetry {
    QString format_name;                              // the reader that read it, e.g. "GoPro GPMF"
    QString camera;                                   // the camera's own identification, when the file says
    std::vector<GpsFix> fixes;                        // in time order
    std::vector<AccelerationSample> acceleration;     // in time order
    std::vector<VehicleSignalSample> vehicle_signals; // in time order; empty but for cars
    std::optional<TelemetryDefect> defect;
    // Records of the file's telemetry that give neither a fix nor a sample (a kind no
    // reader knows, numbers that do not read).
    std::size_t unknown_records = 0;

    bool empty() const { return fixes.empty() && acceleration.empty() && vehicle_signals.empty(); }
    bool hasGps() const { return !fixes.empty(); }
    bool hasAcceleration() const { return !acceleration.empty(); }
    bool hasVehicleSignals() const { return !vehicle_signals.empty(); }
};

} // namespace trevano
