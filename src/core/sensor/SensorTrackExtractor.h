#pragma once

#include "core/common/DecimalCommaMode.h"
#include "core/sensor/RecordingFileMode.h"
#include "core/sensor/SensorData.h"
#include "core/sensor/SensorTrackReader.h"

#include <QString>

#include <functional>
#include <optional>

namespace trevano {

enum class SensorExtractionOutcome {
    Extracted,    // lists and timeline rebuilt (possibly empty): install the per-frame lookup
    Unreadable,   // file unreadable or without a movie box: lists and timeline untouched
    DecodeFailed, // a GPS sample could not be decoded: lists hold what came before it,
                  // the timeline is untouched, the charts were not refreshed
};

struct SensorExtractionResult {
    SensorExtractionOutcome outcome = SensorExtractionOutcome::Unreadable;
    SensorTrackReadResult read;
    QString error;            // for DecodeFailed
    QString telemetry_format; // the reader that read the telemetry; empty when there is none
};

// Opening a recording's sensor data: reads the recorder's data track into the store and
// decodes it into the G-sensor and GPS lists, or, for another camera's recording, reads its
// telemetry through the reader registry and makes the lists from it; hands both lists to
// the chart refresh, then builds the GPS timeline. The caller installs the per-frame lookup when the outcome
// is Extracted, and applies read.two_video to its two-video flag.
class SensorTrackExtractor {
public:
    using ChartRefresh = std::function<void(const GSensorList&, const GpsList&)>;

    static SensorExtractionResult extract(const QString& path, RecordingFileMode mode,
                                          DecimalCommaMode decimal_mode, SensorData& data,
                                          const ChartRefresh& refresh_charts = {});
};

} // namespace trevano
