#include "core/telemetry/readers/RecorderTelemetryReader.h"

#include "core/sensor/RecordingFileMode.h"
#include "core/sensor/SampleStore.h"
#include "core/sensor/SensorRecordCodec.h"
#include "core/sensor/SensorSampleDecoder.h"
#include "core/sensor/SensorTrackReader.h"
#include "core/sensor/SensorUnits.h"
#include "core/telemetry/TelemetryFile.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace trevano {

namespace {

using Codec = SensorRecordCodec;

QByteArrayView slotBytes(const SampleStore::Slot& slot) {
    return QByteArrayView(reinterpret_cast<const char*>(slot.data.data()), qsizetype(slot.data.size()));
}

// Knots as the recorder writes them are decimal texts of a few places: rounded to a
// millionth, the knots read back from metres per second are the very number the text
// held, so every conversion after (miles per hour, truncated) gives what it always gave.
double metresPerSecondFromKnots(double knots) {
    return knots * GpsFix::kMetresPerSecondPerKnot;
}

// hhmmss[.sss] and ddmmyy as ms since 1970 UTC; empty when either does not read.
std::optional<qint64> utcMs(const QByteArray& time, const QByteArray& date) {
    if (time.size() < 6 || date.size() < 6)
        return std::nullopt;
    const QDateTime whole = SensorSampleDecoder::parseUtcDateTime(
        QString::fromLatin1(date.mid(4, 2) + '-' + date.mid(2, 2) + '-' + date.mid(0, 2) + ' ' +
                            time.mid(0, 2) + ':' + time.mid(2, 2) + ':' + time.mid(4, 2)));
    if (!whole.isValid())
        return std::nullopt;
    qint64 ms = whole.toMSecsSinceEpoch();
    if (time.size() > 7 && time[6] == '.') {
        // Fractions of a second, to the millisecond.
        const QByteArray fraction = (time.mid(7) + "000").left(3);
        int value = 0;
        const auto [end, error] = std::from_chars(fraction.constData(), fraction.constData() + 3, value);
        if (error == std::errc() && end == fraction.constData() + 3)
            ms += value;
    }
    return ms;
}

GpsFix fixFrom(const GpsInfo& info, const SampleStore::Slot& slot) {
    GpsFix fix;
    fix.time_ms = info.time_ms;
    const std::vector<QByteArray> fields = Codec::gpsFields(slotBytes(slot));
    // A sentence whose degrees lie off the globe (a damaged record the decoder still
    // read) has no position worth showing either.
    if (!info.isValid() || !GpsFix::isOnTheGlobe(info.latitude, info.longitude)) {
        fix.validity = FixValidity::NotValid;
        return fix;
    }
    fix.latitude_deg = info.latitude;
    fix.longitude_deg = info.longitude;
    if (const auto knots =
            SensorSampleDecoder::parseNumber(fields[Codec::kSpeedKnots], DecimalCommaMode::Point))
        fix.speed_mps = metresPerSecondFromKnots(*knots);
    if (SensorSampleDecoder::parseNumber(fields[Codec::kCourse], DecimalCommaMode::Point))
        fix.course_deg = double(info.course);
    fix.utc_ms = utcMs(fields[Codec::kUtcTime], fields[Codec::kDate]);
    return fix;
}

} // namespace

QString RecorderTelemetryReader::name() const {
    return kName;
}

bool RecorderTelemetryReader::claims(TelemetryFile& file) const {
    for (const Mp4Track& track : file.movie().tracks)
        if (SensorTrackReader::isDataTrack(file.bytes(), track))
            return true;
    return false;
}

TelemetryReadResult RecorderTelemetryReader::read(TelemetryFile& file) const {
    SampleStore store;
    const SensorTrackReadResult read =
        SensorTrackReader::read(file.bytes(), RecordingFileMode::TwoFile, store);
    TelemetryReadResult result;
    if (read.status != SensorTrackStatus::Read && read.status != SensorTrackStatus::NoChunkOffsets) {
        result.error = QStringLiteral("the recorder's data track cannot be read");
        return result;
    }
    result.telemetry = fromStore(store);
    return result;
}

Telemetry RecorderTelemetryReader::fromStore(const SampleStore& store) {
    Telemetry telemetry;
    telemetry.format_name = kName;
    std::uint32_t first = 0;
    const std::uint32_t count = store.sampleCount();
    while (first < count) {
        GSensorList gsensor;
        GpsList gps;
        const SensorDecodeResult decoded =
            SensorSampleDecoder::decode(store, DecimalCommaMode::Point, gsensor, gps, first);
        // The decoder keeps the store's order: G-sensor and GPS records are merged back by slot.
        std::size_t next_gps = 0;
        for (std::uint32_t slot = first, next_g = 0; slot < (decoded.ok() ? count : decoded.failed_slot);
             ++slot) {
            const SampleStore::Slot& s = store.slot(slot);
            const Codec::Kind kind = Codec::kind(slotBytes(s));
            if (kind == Codec::Kind::GSensor && next_g < gsensor.size()) {
                const GSensorRecord& record = gsensor[next_g++];
                const auto counts = Codec::axisCounts(slotBytes(s));
                telemetry.acceleration.push_back({record.time_ms, SensorUnits::gFromCount(counts[0]),
                                                  SensorUnits::gFromCount(counts[1]),
                                                  SensorUnits::gFromCount(counts[2])});
            } else if (kind == Codec::Kind::Gps && next_gps < gps.size() && gps[next_gps].slot == slot) {
                telemetry.fixes.push_back(fixFrom(gps[next_gps++], s));
            } else if (kind == Codec::Kind::Other) {
                ++telemetry.unknown_records;
            }
        }
        if (decoded.ok())
            break;
        if (!telemetry.defect)
            telemetry.defect =
                TelemetryDefect{decoded.error, telemetry.fixes.size(), telemetry.acceleration.size()};
        // The panel stops at such a record, but its position may still read (a date that
        // does not, say): the library keeps it, as it always has.
        const SampleStore::Slot& failed = store.slot(decoded.failed_slot);
        if (const auto fix = Codec::piecesFix(slotBytes(failed))) {
            GpsFix kept;
            kept.time_ms = failed.time_ms;
            kept.latitude_deg = fix->latitude_deg;
            kept.longitude_deg = fix->longitude_deg;
            kept.speed_mps = metresPerSecondFromKnots(fix->knots);
            if (!GpsFix::isOnTheGlobe(kept.latitude_deg, kept.longitude_deg))
                kept.validity = FixValidity::NotValid;
            telemetry.fixes.push_back(kept);
        } else {
            ++telemetry.unknown_records;
        }
        first = decoded.failed_slot + 1;
    }
    return telemetry;
}

} // namespace trevano

namespace trevano {

Telemetry RecorderTelemetryReader::fromRecords(const QList<QByteArray>& records) {
    SampleStore store;
    store.setSampleCount(static_cast<std::uint32_t>(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) {
        SampleStore::Slot& slot = store.slot(std::size_t(i));
        slot.time_ms = static_cast<std::uint32_t>(i);
        std::copy_n(records[i].constData(),
                    std::min<qsizetype>(records[i].size(), qsizetype(slot.data.size())),
                    reinterpret_cast<char*>(slot.data.data()));
    }
    return fromStore(store);
}

} // namespace trevano
