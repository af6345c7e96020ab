#pragma once

#include "core/events/EventDetectionSettings.h"

#include <QString>

namespace trevano {

// The user's event thresholds, kept in the viewer's preferences file
// (ViewerPreferencesFile) under "events/", so the viewer and the command line find the
// same ones:
//
//   [events]
//   harsh_braking_g=0.35
//   harsh_acceleration_g=0.3
//   sharp_turn_g=0.4
//   jolt_g=0.5
//   speed_limit=off          (or a number in speed_limit_unit)
//   speed_limit_unit=km/h    (or mph)
//   stop_min_s=60
//   gps_lost_min_s=10
//
// Only these are the user's; the other figures of EventDetectionSettings keep their
// documented values.
class EventSettingsStore {
public:
    // The user's settings: the default for every value not kept, and for every value kept
    // that does not make sense (not a number, out of range: a file edited by hand).
    static EventDetectionSettings load();
    // Empty when saved; else why not: the settings' problem() (nothing is written), or
    // "cannot save FILE: why" (the file stays as it was).
    static QString save(const EventDetectionSettings& settings);

    static constexpr const char* kGroup = "events";
};

} // namespace trevano
