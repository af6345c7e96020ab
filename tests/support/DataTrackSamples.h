#pragma once

// The recorder's data-track samples of a file as our reader reads them, and the part of
// them a clip of a range should hold: for tests that compare a clip's data track with
// its source's.

#include "core/recording/RecordingOptions.h"
#include "core/sensor/SensorTrackReader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace trevano::test {

inline std::vector<SensorSample> dataTrackSamples(const QString& path) {
    SampleStore store;
    SensorTrackReader::read(path, RecordingFileMode::TwoFile, store);
    std::vector<SensorSample> samples;
    for (std::uint32_t i = 0; i < store.sampleCount(); ++i) {
        const auto& slot = store.slot(i);
        const qsizetype size = slot.data[0] == 'M' ? 18 : 128;
        samples.push_back({slot.time_ms, QByteArray(reinterpret_cast<const char*>(slot.data.data()), size)});
    }
    return samples;
}

// The samples in [from_ms, to_ms) of the timeline (the file starting at offset_ms on it),
// their times counted from from_ms.
inline std::vector<SensorSample> samplesInRange(const std::vector<SensorSample>& source,
                                                std::uint32_t from_ms, std::uint32_t to_ms,
                                                std::uint32_t offset_ms = 0) {
    std::vector<SensorSample> kept;
    for (const SensorSample& s : source)
        if (s.time_ms + offset_ms >= from_ms && s.time_ms + offset_ms < to_ms)
            kept.push_back({s.time_ms + offset_ms - from_ms, s.bytes});
    return kept;
}

} // namespace trevano::test
