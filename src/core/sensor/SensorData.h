#pragma once

#include "core/sensor/GSensorRecord.h"
#include "core/sensor/GpsInfo.h"
#include "core/sensor/GpsTimeline.h"
#include "core/sensor/SampleStore.h"
#include "core/sensor/SensorMoment.h"
#include "core/telemetry/Telemetry.h"

#include <vector>

namespace trevano {

// The open recording's sensor data: its telemetry as read, and the lists the panel, the
// map and the charts show from it. One instance lives with the main window's state and
// each extraction overwrites it. The store holds the recorder's own data track when the
// recording has one.
struct SensorData {
    SampleStore store;
    Telemetry telemetry;
    GSensorList gsensor;
    GpsList gps;
    GpsTimeline timeline;
    std::vector<SensorMoment> moments; // every sample in time order, for the per-frame lookup
};

} // namespace trevano
