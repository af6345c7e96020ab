/*
 * Turns event kinds, peak units and measurements into fixed text, one switch per mapping, and
 * reads a kind back from its command-line name. kindFromName works by trying each kind that
 * allKinds lists against kindName, so reading a name depends on both the list and the switch.
 */
#include "core/events/DrivingEventNames.h"

namespace trevano {

QString DrivingEventNames::kindName(DrivingEventKind kind) {
    switch (kind) {
    case DrivingEventKind::HarshBraking:
        return QStringLiteral("harsh-braking");
    case DrivingEventKind::HarshAcceleration:
        return QStringLiteral("harsh-acceleration");
    case DrivingEventKind::SharpTurnLeft:
        return QStringLiteral("sharp-turn-left");
    case DrivingEventKind::SharpTurnRight:
        return QStringLiteral("sharp-turn-right");
    case DrivingEventKind::Jolt:
        return QStringLiteral("jolt");
    case DrivingEventKind::Speeding:
        return QStringLiteral("speeding");
    case DrivingEventKind::Stop:
        return QStringLiteral("stop");
    case DrivingEventKind::GpsLost:
        return QStringLiteral("gps-lost");
    }
    // Every enumerator has a case, so this empty string is reached only by a value outside the
    // enum, such as one cast from an integer; the same holds for the three switches below.
    return {};
}

std::optional<DrivingEventKind> DrivingEventNames::kindFromName(const QString& name) {
    // The whole name is compared case-insensitively: "HARSH-BRAKING" gives HarshBraking, while
    // "harsh braking" (a space, not a hyphen) or "harsh" gives nothing.
    for (const DrivingEventKind kind : allKinds())
        if (name.compare(kindName(kind), Qt::CaseInsensitive) == 0)
            return kind;
    return std::nullopt;
}

// Captions are for lists only; the command line reads kindName's words, so changing a caption
// changes nothing kindFromName accepts.
QString DrivingEventNames::caption(DrivingEventKind kind) {
    switch (kind) {
    case DrivingEventKind::HarshBraking:
        return QStringLiteral("Harsh braking");
    case DrivingEventKind::HarshAcceleration:
        return QStringLiteral("Harsh acceleration");
    case DrivingEventKind::SharpTurnLeft:
        return QStringLiteral("Sharp turn left");
    case DrivingEventKind::SharpTurnRight:
        return QStringLiteral("Sharp turn right");
    case DrivingEventKind::Jolt:
        return QStringLiteral("Jolt");
    case DrivingEventKind::Speeding:
        return QStringLiteral("Speeding");
    case DrivingEventKind::Stop:
        return QStringLiteral("Stop");
    case DrivingEventKind::GpsLost:
        return QStringLiteral("GPS lost");
    }
    return {};
}

QString DrivingEventNames::unitText(EventPeakUnit unit) {
    switch (unit) {
    case EventPeakUnit::G:
        return QStringLiteral("g");
    case EventPeakUnit::KilometresPerHour:
        return QStringLiteral("km/h");
    case EventPeakUnit::MilesPerHour:
        return QStringLiteral("mph");
    case EventPeakUnit::Seconds:
        return QStringLiteral("s");
    }
    return {};
}

QString DrivingEventNames::measurementText(EventMeasurement measurement) {
    switch (measurement) {
    case EventMeasurement::Accelerometer:
        return QStringLiteral("G-sensor");
    case EventMeasurement::GpsSpeed:
        return QStringLiteral("GPS speed");
    case EventMeasurement::GpsFixes:
        return QStringLiteral("GPS fixes");
    }
    return {};
}

// Built once on the first call and then returned by reference; a kind missing from this list is
// never returned by kindFromName.
const std::vector<DrivingEventKind>& DrivingEventNames::allKinds() {
    static const std::vector<DrivingEventKind> kinds{
        DrivingEventKind::HarshBraking,  DrivingEventKind::HarshAcceleration,
        DrivingEventKind::SharpTurnLeft, DrivingEventKind::SharpTurnRight,
        DrivingEventKind::Jolt,          DrivingEventKind::Speeding,
        DrivingEventKind::Stop,          DrivingEventKind::GpsLost,
    };
    return kinds;
}

} // namespace trevano
