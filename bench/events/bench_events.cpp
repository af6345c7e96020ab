// Event detection over a two-hour trip's telemetry (10 Hz G-sensor, 1 Hz GPS): the goal is
// under 50 ms, so the viewer can detect a trip's events when it opens it.
//
//     build/bin/bench_events --benchmark_repetitions=5

#include "DrivingFixtures.h"

#include "core/events/DrivingEventDetector.h"

#include <benchmark/benchmark.h>

using namespace trevano;

namespace {

// Two hours of mixed driving, a cycle of about four minutes repeated: town and motorway
// speeds, turns both ways, a hard stop, a pothole, a one-minute-and-a-half stop and a GPS
// outage in a tunnel, seen by a sensor with some rattle.
const Telemetry& twoHourTrip() {
    static const Telemetry telemetry = [] {
        test::DriveScript d(50);
        while (d.nowMs() < 2 * 3600 * 1000) {
            d.cruise(20).speedTo(80, 0.15).cruise(30).turn(60, 0.2).cruise(10).turn(-60, 0.45).cruise(5);
            d.speedTo(20, 0.6).cruise(3).bump(1.0).speedTo(60, 0.35).cruise(10).gpsOutage(12).cruise(20);
            d.speedTo(0, 0.25).cruise(90).speedTo(50, 0.2);
        }
        test::SensorReadout readout;
        readout.noise_g = 0.05;
        return d.telemetry(readout);
    }();
    return telemetry;
}

void BM_DetectTwoHourTrip(benchmark::State& state) {
    const Telemetry& trip = twoHourTrip();
    const DrivingEventDetector detector;
    std::size_t events = 0;
    for (auto _ : state) {
        const DrivingEventDetection found = detector.detect(trip);
        events = found.events.size();
        benchmark::DoNotOptimize(found.events.data());
    }
    state.counters["samples"] = double(trip.acceleration.size());
    state.counters["fixes"] = double(trip.fixes.size());
    state.counters["events"] = double(events);
}
BENCHMARK(BM_DetectTwoHourTrip)->Unit(benchmark::kMillisecond);

// The same trip without its G-sensor: braking from the GPS speed alone.
void BM_DetectTwoHourTripGpsOnly(benchmark::State& state) {
    Telemetry trip = twoHourTrip();
    trip.acceleration.clear();
    const DrivingEventDetector detector;
    for (auto _ : state) {
        const DrivingEventDetection found = detector.detect(trip);
        benchmark::DoNotOptimize(found.events.data());
    }
}
BENCHMARK(BM_DetectTwoHourTripGpsOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
