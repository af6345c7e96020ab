#include "core/sensor/SensorTrackExtractor.h"

#include "core/card/CameraClockOffset.h"
#include "core/card/CardLayoutRegistry.h"
#include "core/sensor/SensorSampleDecoder.h"
#include "core/sensor/TelemetryLists.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/RecorderTelemetryReader.h"

#include <QDir>

#include <algorithm>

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
    data.moments.clear();
    if (result.read.status == SensorTrackStatus::Read) {
        // The recorder's own records are shown as the recorder wrote them, field by field.
        data.telemetry = RecorderTelemetryReader::fromStore(data.store);
        result.telemetry_format = data.telemetry.format_name;
        const SensorDecodeResult decoded =
            SensorSampleDecoder::decode(data.store, decimal_mode, data.gsensor, data.gps);
        data.moments = TelemetryLists::momentsOfStore(data.store, data.gsensor);
        if (!decoded.ok()) {
            result.outcome = SensorExtractionOutcome::DecodeFailed;
            result.error = decoded.error;
            return result;
        }
    } else {
        // Another camera's telemetry, through whichever reader knows its format.
        const TelemetryResult read = TelemetryReaderRegistry::standard().read(path);
        data.telemetry = read.telemetry;
        result.telemetry_format =
            read.status == TelemetryStatus::Read ? read.telemetry.format_name : QString();
        // The camera's names write its local time: its fixes are shown in that time too.
        std::optional<int> camera_offset_min;
        QDateTime camera_start;
        if (const std::optional<CardFile> file =
                CardLayoutRegistry::standard().read(QDir::fromNativeSeparators(path))) {
            camera_offset_min = CameraClockOffset::minutes(file->start_time, data.telemetry.fixes);
            camera_start = file->start_time;
        }
        TelemetryLists::fill(data.telemetry, data.gsensor, data.gps, data.moments, camera_offset_min,
                             camera_start);
        if (data.telemetry.defect) {
            result.outcome = SensorExtractionOutcome::DecodeFailed;
            result.error = data.telemetry.defect->message;
            return result;
        }
    }
    if (refresh_charts)
        refresh_charts(data.gsensor, data.gps);
    data.timeline.build(data.gps);
    result.outcome = SensorExtractionOutcome::Extracted;
    return result;
}

SensorExtractionResult SensorTrackExtractor::extractTrip(const std::vector<TripPart>& parts,
                                                         RecordingFileMode mode,
                                                         DecimalCommaMode decimal_mode, SensorData& data,
                                                         const ChartRefresh& refresh_charts) {
    SensorExtractionResult result;
    data = SensorData{};
    QStringList damaged;
    for (const TripPart& part : parts) {
        SensorData one;
        const SensorExtractionResult read = extract(part.path, mode, decimal_mode, one);
        if (read.outcome == SensorExtractionOutcome::Unreadable)
            continue;
        if (read.outcome == SensorExtractionOutcome::DecodeFailed)
            damaged << QStringLiteral("%1: %2").arg(part.path, read.error);
        if (result.telemetry_format.isEmpty())
            result.telemetry_format = read.telemetry_format;
        if (!result.read.two_video)
            result.read.two_video = read.read.two_video;
        const auto first_gsensor = static_cast<std::int32_t>(data.gsensor.size());
        for (GSensorRecord record : one.gsensor) {
            record.time_ms += part.offset_ms;
            data.gsensor.push_back(record);
        }
        for (GpsInfo fix : one.gps) {
            fix.time_ms += part.offset_ms;
            fix.slot = 0; // the parts' stores are not kept
            data.gps.push_back(std::move(fix));
        }
        for (SensorMoment moment : one.moments) {
            moment.time_ms += part.offset_ms;
            if (moment.isGSensor())
                moment.gsensor_index += first_gsensor;
            data.moments.push_back(moment);
        }
        // A car's own signals, as the lists: up to the damage, if any.
        const std::vector<VehicleSignalSample>& car_signals = one.telemetry.vehicle_signals;
        const std::size_t shown =
            one.telemetry.defect ? std::min(one.telemetry.defect->vehicle_signals_before, car_signals.size())
                                 : car_signals.size();
        for (std::size_t i = 0; i < shown; ++i) {
            VehicleSignalSample sample = car_signals[i];
            sample.time_ms += part.offset_ms;
            data.telemetry.vehicle_signals.push_back(sample);
        }
    }
    if (refresh_charts)
        refresh_charts(data.gsensor, data.gps);
    data.timeline.build(data.gps);
    result.outcome = SensorExtractionOutcome::Extracted;
    result.error = damaged.join(QLatin1Char('\n'));
    return result;
}

} // namespace trevano
