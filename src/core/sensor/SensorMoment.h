#pragma once

#include <cstdint>

namespace trevano {

// One sample of the open recording in time order, as the per-frame lookup walks them: a
// G-sensor record (its index in the G-sensor list) or a GPS record.
struct SensorMoment {
    static constexpr std::int32_t kGpsRecord = -1;

    std::uint32_t time_ms = 0;
    std::int32_t gsensor_index = kGpsRecord;

    bool isGSensor() const { return gsensor_index != kGpsRecord; }
};

} // namespace trevano
