#pragma once

#include "core/events/DrivingEvent.h"

#include <QString>

#include <optional>
#include <vector>

namespace trevano {

// The words events are written with: the kind names the command line prints and reads
// ("harsh-braking", "sharp-turn-left", …), the units ("g", "km/h", "mph", "s") and the
// captions lists show ("Harsh braking").
class DrivingEventNames {
public:
    static QString kindName(DrivingEventKind kind);
    // The kind a name stands for (case does not matter); nothing for any other text.
    static std::optional<DrivingEventKind> kindFromName(const QString& name);
    static QString caption(DrivingEventKind kind);
    static QString unitText(EventPeakUnit unit);
    static QString measurementText(EventMeasurement measurement);
    // Every kind, in the order of DrivingEventKind.
    static const std::vector<DrivingEventKind>& allKinds();
};

} // namespace trevano
