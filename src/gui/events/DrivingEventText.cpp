#include "gui/events/DrivingEventText.h"

#include "core/events/DrivingEventNames.h"
#include "core/places/NamedPlaces.h"
#include "core/playback/PlayTime.h"
#include "core/sensor/ReadoutText.h"

#include <cmath>

namespace trevano {

QString DrivingEventText::timeText(const DrivingEvent& event) {
    return PlayTime::format(event.start_ms);
}

QString DrivingEventText::valueText(const DrivingEvent& event) {
    const QString unit = DrivingEventNames::unitText(event.unit);
    if (event.unit == EventPeakUnit::G)
        return QStringLiteral("%1 %2").arg(event.peak, 0, 'f', 2).arg(unit);
    // Speeds and durations as whole numbers, as the speed read-outs show speeds.
    return QStringLiteral("%1 %2").arg(static_cast<qint64>(std::floor(event.peak))).arg(unit);
}

QString DrivingEventText::placeText(const DrivingEvent& event, const NamedPlaces& places,
                                    DecimalCommaMode mode) {
    if (!event.position)
        return {};
    if (const NamedPlace* place = places.placeAt(event.position->latitude_deg, event.position->longitude_deg))
        return place->name;
    return QStringLiteral("%1 %2").arg(ReadoutText::latitudeText(event.position->latitude_deg, mode),
                                       ReadoutText::longitudeText(event.position->longitude_deg, mode));
}

QString DrivingEventText::summary(const DrivingEvent& event) {
    return QStringLiteral("%1 at %2: %3")
        .arg(DrivingEventNames::caption(event.kind), timeText(event), valueText(event));
}

} // namespace trevano
