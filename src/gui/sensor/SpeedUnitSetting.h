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
    // The word the search page puts beside the speed it is typed in: "mph" or "km/h", as
    // every read-out names its unit ("Mile" read as a distance).
    static QString labelText(SpeedUnit unit);
};

} // namespace trevano
