#include "core/sensor/FrameSampleLookup.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace trevano;

namespace {

// A recording's worth of slots: 11 200 samples, G-sensor samples every 19 ms.
std::vector<uint32_t> recordingSlotTimes() {
    std::vector<uint32_t> times(11200);
    for (size_t i = 0; i < times.size(); ++i)
        times[i] = static_cast<uint32_t>(i) * 19u;
    return times;
}

// Steady playback at 30 frames per second through the whole recording, restarting at
// the end (the restart's full scan is part of the measured cost, once per pass).
void BM_LookupSteadyPlayback(benchmark::State& state) {
    const std::vector<uint32_t> times = recordingSlotTimes();
    const auto time_at = [&times](int32_t i) { return times[static_cast<size_t>(i)]; };
    const int32_t count = static_cast<int32_t>(times.size());
    const uint32_t end_ms = times.back();
    FrameSampleLookup lookup;
    uint32_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup.find(t, count, time_at));
        t += 33;
        if (t > end_ms)
            t = 0;
    }
}
BENCHMARK(BM_LookupSteadyPlayback);

// Worst case: every frame goes backwards, so every lookup is a full scan.
void BM_LookupFullScanAtEnd(benchmark::State& state) {
    const std::vector<uint32_t> times = recordingSlotTimes();
    const auto time_at = [&times](int32_t i) { return times[static_cast<size_t>(i)]; };
    const int32_t count = static_cast<int32_t>(times.size());
    FrameSampleLookup lookup;
    for (auto _ : state) {
        lookup.reset();
        benchmark::DoNotOptimize(lookup.find(times.back() - 5, count, time_at));
    }
}
BENCHMARK(BM_LookupFullScanAtEnd);

} // namespace

BENCHMARK_MAIN();
