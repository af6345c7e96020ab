#include "core/sensor/SensorTrackExtractor.h"

#include "core/sensor/SensorSampleDecoder.h"

namespace trevano {

SensorExtractionResult SensorTrackExtractor::extract(const QString& path, RecordingFileMode mode,
                                                     DecimalCommaMode decimal_mode, SensorData& data,
                                                     const ChartRefresh& refresh_charts) {
    SensorExtractionResult result;
    result.read = SensorTrackReader::read(path, mode, data.store);
    if (result.read.status == SensorTrackStatus::Unreadable) {
        result.outcome = SensorExtractionOutcome::Unreadable;
        return result;
    }
    data.gsensor.clear();
    data.gps.clear();
    const SensorDecodeResult decoded =
        SensorSampleDecoder::decode(data.store, decimal_mode, data.gsensor, data.gps);
    if (!decoded.ok()) {
        result.outcome = SensorExtractionOutcome::DecodeFailed;
        result.error = decoded.error;
        return result;
    }
    if (refresh_charts)
        refresh_charts(data.gsensor, data.gps);
    data.timeline.build(data.gps);
    result.outcome = SensorExtractionOutcome::Extracted;
    return result;
}

} // namespace trevano
