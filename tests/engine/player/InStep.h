#pragma once

#include "EngineTestClips.h"

#include <QString>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>

namespace trevano {

// One picture interval of the test clips, as whole milliseconds read it (33 or 34 ms).
constexpr int kOneFrameBoundMs = 1000 / EngineTestClips::kFramesPerSecond + 1;

// Samples how far apart the views' shown times are (spread_ms) every few ms while they play.
// A shared build machine can stall a thread for up to ~100 ms, so a few samples (at most
// 10 %) may be off by up to six intervals; a view that lags by a steady two frames still
// fails every sample. Empty when the views stayed in step, else what was seen.
inline QString inStepWhilePlaying(const std::function<int()>& spread_ms, std::chrono::milliseconds span) {
    int worst_ms = 0;
    int samples = 0;
    int beyond_one_frame = 0;
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
        const int apart = spread_ms();
        worst_ms = std::max(worst_ms, apart);
        ++samples;
        if (apart > kOneFrameBoundMs)
            ++beyond_one_frame;
        QTest::qWait(7);
    }
    if (beyond_one_frame * 10 <= samples && worst_ms <= 6 * kOneFrameBoundMs)
        return {};
    return QStringLiteral("%1 of %2 samples beyond one frame, worst %3 ms")
        .arg(beyond_one_frame)
        .arg(samples)
        .arg(worst_ms);
}

} // namespace trevano
