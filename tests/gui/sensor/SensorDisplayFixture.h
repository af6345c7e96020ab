#pragma once

#include "core/sensor/SensorUnits.h"
#include "core/sensor/TelemetryLists.h"

#include "core/sensor/SensorData.h"
#include "core/sensor/SensorSampleFormat.h"
#include "gui/app/AppState.h"
#include "gui/app/CoalescedUpdate.h"
#include "gui/common/SkinLibrary.h"
#include "gui/sensor/BigChartWindow.h"
#include "gui/sensor/InfoPage.h"
#include "gui/sensor/SensorDisplayController.h"
#include "render/map/MemoryTileSource.h"

#include "ScriptedUserDialogs.h"
#include "TestPaths.h"

#include <QLCDNumber>

#include <atomic>
#include <memory>

namespace trevano::test {

// The information page with its controller, the skin, a speed read-out, the Big Chart
// window and the map's tiles (held in memory, so nothing is fetched), wired as the main
// window wires them; the two display updates count their runs.
struct SensorDisplayFixture {
    ScriptedUserDialogs dialogs;
    SkinLibrary skin{skinBundlePath(), dialogs};
    AppState state;
    MemoryTileSource tiles;
    std::unique_ptr<SensorData> data = std::make_unique<SensorData>();
    InfoPage page;
    QLCDNumber speed{3};
    WindowOnDemand<BigChartWindow> chart_big_on_demand{[] { return std::make_unique<BigChartWindow>(); }};
    BigChartWindow& chart_big = chart_big_on_demand.get();
    std::unique_ptr<SensorDisplayController> controller;
    QList<int32_t> display_runs;
    int map_runs = 0;
    bool dragging = false;
    CoalescedUpdate display_update{[this](int32_t index) {
        display_runs << index;
        controller->displaySampleIndex(index);
    }};
    CoalescedUpdate map_update{[this](int32_t) {
        ++map_runs;
        controller->mapMarkerMove();
    }};

    SensorDisplayFixture() {
        skin.load();
        chart_big.setSensorLists(&data->gsensor, &data->gps);
        controller = std::make_unique<SensorDisplayController>(SensorDisplayServices{
            page, skin, state, dialogs, *data, display_update, map_update, &speed, &chart_big_on_demand, &tiles});
        controller->setProgressDragSource([this] { return dragging; });
        display_update.start();
        map_update.start();
    }

    // Makes slot i exist without changing the sample count (the test sets it after).
    SampleStore::Slot& slotAt(size_t i) {
        if (i >= data->store.slotCount()) {
            const uint32_t count = data->store.sampleCount();
            data->store.setSampleCount(static_cast<uint32_t>(i + 1));
            data->store.setSampleCount(count);
        }
        return data->store.slot(i);
    }

    // Slot i: a G-sensor sample with the three axis counts.
    void setGSensorSlot(size_t i, uint32_t time_ms, uint8_t x, uint8_t y, uint8_t z) {
        SampleStore::Slot& slot = slotAt(i);
        slot.time_ms = time_ms;
        slot.data[0] = SensorSampleFormat::kGSensorKind;
        slot.data[SensorSampleFormat::kAxisXOffset] = x;
        slot.data[SensorSampleFormat::kAxisYOffset] = y;
        slot.data[SensorSampleFormat::kAxisZOffset] = z;
    }
    // Sets the sample count and makes the G-sensor list and the samples in time order from
    // the slots, as opening a recording does.
    void setSampleCount(uint32_t count) {
        data->store.setSampleCount(count);
        data->gsensor.clear();
        for (uint32_t i = 0; i < count; ++i) {
            const SampleStore::Slot& slot = data->store.slot(i);
            if (slot.data[0] != SensorSampleFormat::kGSensorKind)
                continue;
            GSensorRecord record;
            record.time_ms = slot.time_ms;
            record.gx = float(SensorUnits::gFromCount(slot.data[SensorSampleFormat::kAxisXOffset]));
            record.gy = float(SensorUnits::gFromCount(slot.data[SensorSampleFormat::kAxisYOffset]));
            record.gz = float(SensorUnits::gFromCount(slot.data[SensorSampleFormat::kAxisZOffset]));
            data->gsensor.push_back(record);
        }
        data->moments = TelemetryLists::momentsOfStore(data->store, data->gsensor);
    }
    void setGpsSlot(size_t i, uint32_t time_ms) {
        SampleStore::Slot& slot = slotAt(i);
        slot.time_ms = time_ms;
        slot.data[0] = SensorSampleFormat::kGpsKind;
    }
};

} // namespace trevano::test
