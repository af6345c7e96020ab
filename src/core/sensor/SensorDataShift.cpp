#include "core/sensor/SensorDataShift.h"

#include "core/sensor/SensorData.h"
#include "core/telemetry/TelemetryShift.h"

#include <algorithm>

namespace trevano {

void SensorDataShift::remember(const SensorData& data) {
    gsensor_ = data.gsensor;
    gps_ = data.gps;
    moments_ = data.moments;
    telemetry_ = data.telemetry;
    remembered_ = true;
}

void SensorDataShift::clear() {
    gsensor_.clear();
    gps_.clear();
    moments_.clear();
    telemetry_ = Telemetry{};
    remembered_ = false;
}

void SensorDataShift::shiftLists(std::int32_t shift_ms, GSensorList& gsensor, GpsList& gps,
                                 std::vector<SensorMoment>& moments) {
    // Where each G-sensor record went, for the moments that point at it.
    std::vector<std::int32_t> new_index(gsensor.size(), SensorMoment::kGpsRecord);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < gsensor.size(); ++i) {
        const std::optional<std::uint32_t> time_ms =
            TelemetryShift::shiftedTime(gsensor[i].time_ms, shift_ms);
        if (!time_ms)
            continue;
        GSensorRecord moved = gsensor[i];
        moved.time_ms = *time_ms;
        new_index[i] = std::int32_t(kept);
        gsensor[kept++] = moved;
    }
    gsensor.resize(kept);

    kept = 0;
    for (std::size_t i = 0; i < gps.size(); ++i) {
        const std::optional<std::uint32_t> time_ms = TelemetryShift::shiftedTime(gps[i].time_ms, shift_ms);
        if (!time_ms)
            continue;
        if (kept != i)
            gps[kept] = std::move(gps[i]);
        gps[kept++].time_ms = *time_ms;
    }
    gps.resize(kept);

    kept = 0;
    for (std::size_t i = 0; i < moments.size(); ++i) {
        SensorMoment moment = moments[i];
        const std::optional<std::uint32_t> time_ms = TelemetryShift::shiftedTime(moment.time_ms, shift_ms);
        if (!time_ms)
            continue;
        if (moment.isGSensor()) {
            // A moment whose record is gone goes with it.
            if (moment.gsensor_index < 0 || std::size_t(moment.gsensor_index) >= new_index.size() ||
                new_index[std::size_t(moment.gsensor_index)] == SensorMoment::kGpsRecord)
                continue;
            moment.gsensor_index = new_index[std::size_t(moment.gsensor_index)];
        }
        moment.time_ms = *time_ms;
        moments[kept++] = moment;
    }
    moments.resize(kept);
}

void SensorDataShift::apply(std::int32_t shift_ms, SensorData& data) const {
    if (!remembered_)
        return;
    shift_ms = TelemetryShift::clamped(shift_ms);
    data.gsensor = gsensor_;
    data.gps = gps_;
    // In place, within the room the list had when it was remembered: never reallocated.
    std::vector<SensorMoment> moments = moments_;
    shiftLists(shift_ms, data.gsensor, data.gps, moments);
    data.moments.resize(moments.size());
    std::copy(moments.begin(), moments.end(), data.moments.begin());
    data.telemetry = TelemetryShift::applied(telemetry_, shift_ms);
    data.timeline.build(data.gps);
}

} // namespace trevano
