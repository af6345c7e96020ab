#pragma once

#include "render/map/GeoPoint.h"

#include <QString>

#include <optional>

namespace trevano {

// What the clip's overlay shows at one moment, as the texts painted. A value the
// telemetry does not give at that moment (no GPS yet, no valid fix, a number that is not
// one) is kMissing, never 0.
struct ClipOverlayReadout {
    QString time_text;      // "2026-12-13 19:17:33" on the camera's clock
    QString speed_text;     // "57 km/h", "35 mph"
    QString latitude_text;  // "37.38746-N"
    QString longitude_text; // "122.33843-W"
    QString x_text;         // "0.02" (g)
    QString y_text;
    QString z_text;
    std::optional<GeoPoint> car;      // where the map's marker goes; empty: no marker
    std::optional<double> course_deg; // the marker's arrow, when the fix says
    // A car's own signals, for a clip that has them (both empty otherwise): gear, pedal and
    // steering wheel ("D  Pedal 23 %  -12.5°"); blinkers, brake and Autopilot
    // ("◀    BRAKE  Autosteer").
    QString drive_text;
    QString assist_text;

    static inline const QString kMissing = QStringLiteral("--");
};

} // namespace trevano
