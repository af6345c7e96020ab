#include "core/sensor/SensorChartSeries.h"
#include "gui/sensor/BigChartWindow.h"
#include "gui/sensor/GSensorChart.h"
#include "gui/sensor/SpeedChart.h"
#include "ui_BigChartWindow.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace trevano;

namespace {

// Decoded data of a dense track: 11 200 samples over 211 s, one GPS fix per
// second and G-sensor samples in between.
struct RecordingLists {
    GSensorList gsensor;
    GpsList gps;
    RecordingLists() {
        constexpr int kSamples = 11200;
        constexpr uint32_t kDurationMs = 211000;
        for (int i = 0; i < kSamples; ++i) {
            const uint32_t time_ms = static_cast<uint32_t>(static_cast<uint64_t>(i) * kDurationMs / kSamples);
            if (i % 53 == 0) {
                GpsInfo info;
                info.time_ms = time_ms;
                info.status = GpsInfo::kValidFix;
                info.latitude = 37.5 + i * 1e-6;
                info.longitude = 127.0;
                info.speed = 30 + (i / 53) % 40;
                gps.push_back(info);
            } else {
                GSensorRecord record;
                record.time_ms = time_ms;
                record.gx = static_cast<float>(std::sin(i * 0.01));
                record.gy = static_cast<float>(std::cos(i * 0.013) * 0.5);
                record.gz = static_cast<float>(1.0 + std::sin(i * 0.2) * 0.1);
                gsensor.push_back(record);
            }
        }
    }
};

// What a decoding refreshes: the information page's strip and the shown Big Chart window.
void BM_RefreshBothCharts(benchmark::State& state) {
    const RecordingLists lists;
    GSensorChart strip;
    strip.resize(506, 45);
    BigChartWindow big(nullptr);
    big.show();
    for (auto _ : state) {
        strip.setCurves(SensorChartSeries::gSensor(lists.gsensor, SensorChartSeries::Origin::Leading));
        big.refreshWhileShown(lists.gsensor, lists.gps);
    }
    state.counters["samples"] = static_cast<double>(lists.gsensor.size() + lists.gps.size());
}
BENCHMARK(BM_RefreshBothCharts)->Unit(benchmark::kMillisecond);

// The same followed by drawing both charts once (what the user waits for on screen).
void BM_RefreshAndDrawBothCharts(benchmark::State& state) {
    const RecordingLists lists;
    GSensorChart strip;
    strip.resize(506, 45);
    BigChartWindow big(nullptr);
    big.ui().PageControl1->setCurrentIndex(1);
    big.show();
    for (auto _ : state) {
        strip.setCurves(SensorChartSeries::gSensor(lists.gsensor, SensorChartSeries::Origin::Leading));
        big.refreshWhileShown(lists.gsensor, lists.gps);
        benchmark::DoNotOptimize(strip.grab());
        benchmark::DoNotOptimize(big.ui().chartSensorBig->grab());
    }
}
BENCHMARK(BM_RefreshAndDrawBothCharts)->Unit(benchmark::kMillisecond);

// Moving the play cursor one frame on the shown strip, repaint included: this happens for
// every shown frame while a recording plays.
void BM_CursorMoveOnStrip(benchmark::State& state) {
    const RecordingLists lists;
    GSensorChart strip;
    strip.resize(506, 45);
    strip.show();
    strip.setCurves(SensorChartSeries::gSensor(lists.gsensor, SensorChartSeries::Origin::Leading));
    QCoreApplication::processEvents();
    uint32_t t = 0;
    for (auto _ : state) {
        strip.setCursorTime(t);
        QCoreApplication::processEvents();
        strip.viewport()->repaint();
        t = (t + 33) % 211000;
    }
}
BENCHMARK(BM_CursorMoveOnStrip)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
