#pragma once

#include "core/common/DecimalCommaMode.h"
#include "core/events/DrivingEvent.h"

#include <QString>

namespace trevano {

class NamedPlaces;

// The words a driving event is shown with in the viewer: its time on the timeline, its
// peak with the unit, and where it happened. Every text is meant to be shown as plain text.
class DrivingEventText {
public:
    // "00:01:23": the event's start on the recording's (or the trip's) timeline.
    static QString timeText(const DrivingEvent& event);
    // "0.62 g", "87 km/h", "94 s".
    static QString valueText(const DrivingEvent& event);
    // The named place its position lies in, else "37.387458-N 127.123456-E"; empty when
    // no valid fix tells where it was.
    static QString placeText(const DrivingEvent& event, const NamedPlaces& places, DecimalCommaMode mode);
    // "Harsh braking at 00:01:23: 0.62 g" (the progress bar's and the map's tooltips).
    static QString summary(const DrivingEvent& event);
};

} // namespace trevano
