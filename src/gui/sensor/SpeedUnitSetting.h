#pragma once

#include "core/sensor/SensorUnits.h"

namespace trevano {

// The user's choice of speed unit, kept in the program's settings (QSettings) under
// "Display/SpeedUnit" as "mph" or "km/h". Miles per hour until the user picks otherwise,
// and for any value the program does not know.
class SpeedUnitSetting {
public:
    static constexpr const char* kKey = "Display/SpeedUnit";

    static SpeedUnit load();
    static void save(SpeedUnit unit);
    // The word the search page and Screen Print put beside a speed: "Mile" for miles
    // per hour (as those windows have always read), "km/h" for kilometres per hour.
    static QString labelText(SpeedUnit unit);
};

} // namespace trevano
