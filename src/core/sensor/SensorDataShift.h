#pragma once

#include "core/sensor/GSensorRecord.h"
#include "core/sensor/GpsInfo.h"
#include "core/sensor/SensorMoment.h"
#include "core/telemetry/Telemetry.h"

#include <cstdint>
#include <vector>

namespace trevano {

struct SensorData;

// The open recording's lists as they were read, kept so that the telemetry shift can be
// changed again and again without reading the files anew: each change rewrites the shown
// lists (G-sensor, GPS, moments, the telemetry) and the GPS timeline from these, each
// reading moved as TelemetryShift moves the model's.
//
//     shift.remember(data);             // after each extraction
//     shift.apply(shift_ms, data);      // at once on the panel, map and charts
//
// The per-frame lookup may read the moments on the player's thread while the shift
// changes: their list is rewritten in place and never grows beyond what it held when it
// was remembered, so it is never reallocated under a reader (a frame looked up during the
// change may find a slot of either shift, as after a seek).
class SensorDataShift {
public:
    void remember(const SensorData& data);
    // Forgets what was remembered: apply() leaves the data alone until the next remember().
    void clear();
    bool holdsRecording() const { return remembered_; }

    // Rewrites data's lists and timeline from the remembered ones moved by shift_ms.
    void apply(std::int32_t shift_ms, SensorData& data) const;

    // The lists moved by shift_ms: readings moved out of range are dropped, and the moments
    // point at the G-sensor records that remain.
    static void shiftLists(std::int32_t shift_ms, GSensorList& gsensor, GpsList& gps,
                           std::vector<SensorMoment>& moments);

private:
    bool remembered_ = false;
    GSensorList gsensor_;
    GpsList gps_;
    std::vector<SensorMoment> moments_;
    Telemetry telemetry_;
};

} // namespace trevano
