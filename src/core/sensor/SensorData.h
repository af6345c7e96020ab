#pragma once

#include "core/sensor/GSensorRecord.h"
#include "core/sensor/GpsInfo.h"
#include "core/sensor/GpsTimeline.h"
#include "core/sensor/SampleStore.h"

namespace trevano {

// The open recording's sensor data: the sample store and what is decoded from it. One
// instance lives with the main window's state and each extraction overwrites it.
struct SensorData {
    SampleStore store;
    GSensorList gsensor;
    GpsList gps;
    GpsTimeline timeline;
};

} // namespace trevano
