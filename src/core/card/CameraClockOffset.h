#pragma once

#include "core/telemetry/GpsFix.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace trevano {

// How far the camera's clock is from UTC. A camera writes its own local time into a
// recording's name, its GPS receiver writes UTC: the two at the recording's start give the
// offset of the zone the camera was set to, which then turns every fix's UTC into the
// camera's local time (the time its names and the library use), whatever the zone of the
// computer that plays the card.
class CameraClockOffset {
public:
    // Zones lie within this of UTC.
    static constexpr int kLargestOffsetMinutes = 14 * 60;
    // Zone offsets are whole quarter hours.
    static constexpr int kStepMinutes = 15;
    // How far the name's start and the fixes may disagree beyond a whole step: the camera
    // names a file when it starts it, within a few seconds of its first picture.
    static constexpr qint64 kToleranceMs = 2 * 60 * 1000;

    // The offset in minutes (local minus UTC), from the first valid fix that carries its
    // UTC time; nothing without one, without a start in the name, or when the two do not
    // agree on a zone.
    static std::optional<int> minutes(const QDateTime& name_local_start, const std::vector<GpsFix>& fixes);
    // "UTC+02:00", "UTC-03:30", "UTC+00:00".
    static QString zoneText(int offset_minutes);
};

} // namespace trevano
