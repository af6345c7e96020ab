#pragma once

#include "core/telemetry/Telemetry.h"

#include <QByteArray>
#include <QString>

namespace trevano {

// A recording's telemetry as text files: the CSV that `trevano-cli telemetry` prints and
// GPX 1.1 of its valid fixes. One place writes both, so the command and the clips'
// side files cannot drift apart.
class TelemetryText {
public:
    // The format's name on the first line, then the fixes (time_ms, utc, latitude,
    // longitude, altitude_m, speed_kmh, course_deg; a fix written while the receiver
    // searched has its times only), a blank line and the acceleration (time_ms, x_g, y_g, z_g);
    // when a car gave its own signals, a blank line and those (time_ms, speed_kmh,
    // accelerator_pct, steering_deg, brake 0/1, blinker off/left/right/both,
    // gear park/drive/reverse/neutral, autopilot none/self_driving/autosteer/tacc; a word
    // "unknown" for a value later firmware may add).
    static QByteArray csv(const Telemetry& telemetry);
    // One track of the valid fixes, named track_name, with height and time where known.
    static QByteArray gpx(const Telemetry& telemetry, const QString& track_name);
};

} // namespace trevano
