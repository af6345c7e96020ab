#pragma once

#include "core/common/DecimalCommaMode.h"
#include "core/sensor/RecordingFileMode.h"
#include "core/sensor/SensorData.h"
#include "core/sensor/SensorTrackReader.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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

    // One file of a trip and where it begins in the trip's timeline.
    struct TripPart {
        QString path;
        std::uint32_t offset_ms = 0;
    };
    // A trip's sensor data: every part's samples, moved to where the part begins, in one set
    // of lists and one timeline (and a car's own signals in the telemetry's), so the panel,
    // the map and the charts show the whole trip.
    // A part whose data cannot be read adds nothing; one whose data is damaged adds what
    // came before the damage, and error names it. The outcome is Extracted (the lists may be
    // empty); the store keeps no samples (the parts' stores are not joined).
    static SensorExtractionResult extractTrip(const std::vector<TripPart>& parts, RecordingFileMode mode,
                                              DecimalCommaMode decimal_mode, SensorData& data,
                                              const ChartRefresh& refresh_charts = {});
};

} // namespace trevano
