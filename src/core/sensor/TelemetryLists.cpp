#include "core/sensor/TelemetryLists.h"

#include "core/sensor/LocalTimeConverter.h"
#include "core/sensor/ReadoutText.h"
#include "core/sensor/SampleStore.h"
#include "core/sensor/SensorSampleDecoder.h"
#include "core/sensor/SensorSampleFormat.h"
#include "core/sensor/SensorUnits.h"
#include "core/telemetry/Telemetry.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {

GpsInfo infoOf(const GpsFix& fix, std::uint32_t index, std::optional<int> camera_utc_offset_min,
               const QDateTime& camera_start) {
    GpsInfo info;
    info.time_ms = fix.time_ms;
    info.slot = index;
    info.sentence = QStringLiteral("$GPRMC");
    if (!fix.isValid()) {
        info.status = 'V';
        info.date_time = SensorSampleDecoder::kDataNotValid;
        return info;
    }
    info.status = GpsInfo::kValidFix;
    info.latitude = fix.latitude_deg;
    info.lat_hemisphere = fix.latitude_deg < 0 ? 'S' : 'N';
    info.longitude = fix.longitude_deg;
    info.lon_hemisphere = fix.longitude_deg < 0 ? 'W' : 'E';
    if (fix.speed_mps) {
        const double knots = ReadoutText::knotsFromMetresPerSecond(*fix.speed_mps);
        if (const std::optional<std::int32_t> mph = SensorUnits::mphFromKnots(knots)) {
            info.speed = *mph;
            info.speed_knots = knots;
        }
    }
    info.course = fix.course_deg ? static_cast<float>(*fix.course_deg) : 0.0f;
    if (fix.utc_ms) {
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(*fix.utc_ms, Qt::UTC);
        info.utc_time = utc.toString(QStringLiteral("HHmmss.zzz"));
        if (camera_utc_offset_min) {
            info.date_time = utc.addSecs(qint64(*camera_utc_offset_min) * 60)
                                 .toString(QStringLiteral("yy-MM-dd HH:mm:ss"));
            info.camera_utc_offset_min = static_cast<std::int16_t>(*camera_utc_offset_min);
        } else {
            // Nothing tells the zone this camera's clock was set to: the receiver's UTC is
            // the one time known, shown as what it is rather than passed off as local time.
            info.date_time = utc.toString(QStringLiteral("yy-MM-dd HH:mm:ss")) + QStringLiteral(" UTC");
        }
    } else if (camera_start.isValid()) {
        info.date_time = camera_start.addMSecs(fix.time_ms).toString(QStringLiteral("yy-MM-dd HH:mm:ss"));
    }
    return info;
}

} // namespace

std::int32_t TelemetryLists::milesPerHour(double speed_mps) {
    if (!std::isfinite(speed_mps))
        return 0;
    return SensorUnits::mphFromKnots(ReadoutText::knotsFromMetresPerSecond(speed_mps)).value_or(0);
}

void TelemetryLists::fill(const Telemetry& telemetry, GSensorList& gsensor, GpsList& gps,
                          std::vector<SensorMoment>& moments, std::optional<int> camera_utc_offset_min,
                          const QDateTime& camera_start) {
    const std::size_t fix_count = telemetry.defect
                                      ? std::min(telemetry.defect->fixes_before, telemetry.fixes.size())
                                      : telemetry.fixes.size();
    const std::size_t sample_count =
        telemetry.defect ? std::min(telemetry.defect->acceleration_before, telemetry.acceleration.size())
                         : telemetry.acceleration.size();
    gsensor.clear();
    gps.clear();
    moments.clear();
    gsensor.reserve(sample_count);
    gps.reserve(fix_count);
    moments.reserve(sample_count + fix_count);
    for (std::size_t i = 0; i < fix_count; ++i)
        gps.push_back(
            infoOf(telemetry.fixes[i], static_cast<std::uint32_t>(i), camera_utc_offset_min, camera_start));
    for (std::size_t i = 0; i < sample_count; ++i) {
        const AccelerationSample& a = telemetry.acceleration[i];
        GSensorRecord record;
        record.time_ms = a.time_ms;
        record.gx = static_cast<float>(a.x_g);
        record.gy = static_cast<float>(a.y_g);
        record.gz = static_cast<float>(a.z_g);
        gsensor.push_back(record);
    }
    // Both lists are in time order: merged, a GPS record before a G-sensor record of the
    // same time, as the recorder writes them.
    std::size_t f = 0;
    std::size_t s = 0;
    while (f < gps.size() || s < gsensor.size()) {
        if (s == gsensor.size() || (f < gps.size() && gps[f].time_ms <= gsensor[s].time_ms))
            moments.push_back({gps[f++].time_ms, SensorMoment::kGpsRecord});
        else {
            moments.push_back({gsensor[s].time_ms, static_cast<std::int32_t>(s)});
            ++s;
        }
    }
}

std::vector<SensorMoment> TelemetryLists::momentsOfStore(const SampleStore& store,
                                                         const GSensorList& gsensor) {
    std::vector<SensorMoment> moments;
    moments.reserve(store.sampleCount());
    std::size_t next_gsensor = 0;
    for (std::uint32_t i = 0; i < store.sampleCount(); ++i) {
        const SampleStore::Slot& slot = store.slot(i);
        SensorMoment moment{slot.time_ms, SensorMoment::kGpsRecord};
        if (slot.data[0] == SensorSampleFormat::kGSensorKind && next_gsensor < gsensor.size())
            moment.gsensor_index = static_cast<std::int32_t>(next_gsensor++);
        moments.push_back(moment);
    }
    return moments;
}

} // namespace trevano
