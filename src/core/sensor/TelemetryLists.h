#pragma once

#include "core/sensor/GSensorRecord.h"
#include "core/sensor/GpsInfo.h"
#include "core/sensor/SensorMoment.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace trevano {

class SampleStore;
struct Telemetry;

// The lists the information panel, the map and the charts show, made from a recording's
// telemetry whatever camera wrote it: G-sensor records from the acceleration samples, GPS
// records from the fixes (date-time from the fix's UTC time, miles per hour from
// its speed, hemispheres from the signs), and the samples in time order for the per-frame
// lookup.
class TelemetryLists {
public:
    // Everything the telemetry holds, or, with a defect, what came before it.
    // With the camera's clock offset (minutes from UTC), the fixes' date-times are the
    // camera's local time; without it they are UTC and say so ("19-03-15 17:21:05 UTC").
    // A fix without a time of its own takes the camera's clock: the start its file's name
    // gives (camera_start, local) plus the fix's time into the recording; without either
    // it has no date-time.
    static void fill(const Telemetry& telemetry, GSensorList& gsensor, GpsList& gps,
                     std::vector<SensorMoment>& moments, std::optional<int> camera_utc_offset_min = {},
                     const QDateTime& camera_start = {});

    // The moments of the recorder's store, slot by slot: the G-sensor list holds its 'M'
    // slots in order.
    static std::vector<SensorMoment> momentsOfStore(const SampleStore& store, const GSensorList& gsensor);

    // A speed over ground in whole miles per hour, as the recorder's own fixes give it
    // (knots x 1.151 truncated), so a fix read back from metres per second shows the
    // same number; 0 when unknown or out of range.
    static std::int32_t milesPerHour(double speed_mps);
};

} // namespace trevano
