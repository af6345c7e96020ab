#include "core/telemetry/readers/Gps0GsenTelemetryReader.h"

#include "core/common/ByteOrder.h"
#include "core/sensor/ByteSource.h"
#include "core/telemetry/TelemetryFile.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <optional>

namespace trevano {

namespace {

constexpr std::uint32_t kGps0 = IsoBox::fourcc("gps0");
constexpr std::uint32_t kGsen = IsoBox::fourcc("gsen");
// The scrambled text layout's records begin with two bytes, then these.
constexpr QByteArrayView kScrambledMark = "\xf2\xe1\xf0\xeeTT";

bool isZero(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// ddmm.mmmm as degrees, the sign kept (as the camera writes south and west).
double degreesFrom(double ddmm) {
    const double degrees = std::trunc(ddmm / 100.0);
    return degrees + (ddmm - degrees * 100.0) / 60.0;
}

bool isScrambled(TelemetryFile& file, const IsoBox& gps0) {
    char head[2 + kScrambledMark.size()];
    return gps0.payloadSize() >= sizeof head &&
           file.bytes().readAt(gps0.payload_offset, head, sizeof head) == sizeof head &&
           QByteArrayView(head + 2, kScrambledMark.size()) == kScrambledMark;
}

std::optional<GpsFix> fixFrom(QByteArrayView record) {
    const char* p = record.data();
    const double latitude_ddmm = leFloat64(p);
    const double longitude_ddmm = leFloat64(p + 8);
    if (!std::isfinite(latitude_ddmm) || !std::isfinite(longitude_ddmm) || std::abs(latitude_ddmm) > 9000 ||
        std::abs(longitude_ddmm) > 18000)
        return std::nullopt;
    GpsFix fix;
    fix.latitude_deg = degreesFrom(latitude_ddmm);
    fix.longitude_deg = degreesFrom(longitude_ddmm);
    if (!GpsFix::isOnTheGlobe(fix.latitude_deg, fix.longitude_deg))
        return std::nullopt;
    const auto byte = [p](int at) { return int(std::uint8_t(p[at])); };
    const QDate date(2000 + byte(22), byte(23), byte(24));
    const QTime time(byte(25), byte(26), byte(27));
    if (date.isValid() && time.isValid())
        fix.utc_ms = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    if (latitude_ddmm == 0 && longitude_ddmm == 0) {
        // A receiver still searching: its clock, if it has one, but no place.
        fix.validity = FixValidity::NotValid;
        return fix;
    }
    fix.altitude_m = double(qint32(le32(p + 16)));
    fix.speed_mps = double(le16(p + 20)) * GpsFix::kMetresPerSecondPerKmh;
    fix.course_deg = double((byte(28) * 2) % 360);
    return fix;
}

} // namespace

QString Gps0GsenTelemetryReader::name() const {
    return kName;
}

bool Gps0GsenTelemetryReader::claims(TelemetryFile& file) const {
    const Mp4Movie& movie = file.movie();
    const IsoBox* gps0 = movie.topLevel(kGps0);
    if (gps0 && isScrambled(file, *gps0))
        return false;
    const IsoBox* gsen = movie.topLevel(kGsen);
    return (gps0 && gps0->payloadSize() >= std::uint64_t(kGps0RecordBytes)) ||
           (gsen && gsen->payloadSize() >= std::uint64_t(kGsenRecordBytes));
}

TelemetryReadResult Gps0GsenTelemetryReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    const Mp4Movie& movie = file.movie();
    const IsoBox* gps0 = movie.topLevel(kGps0);
    const IsoBox* gsen = movie.topLevel(kGsen);
    if (gps0)
        result.telemetry =
            fromGps0(readBoxPayload(file.bytes(), *gps0, std::uint64_t(kMaxGps0Records) * kGps0RecordBytes));
    result.telemetry.format_name = kName;
    if (gsen)
        result.telemetry.acceleration =
            fromGsen(readBoxPayload(file.bytes(), *gsen, std::uint64_t(kMaxGsenRecords) * kGsenRecordBytes),
                     movie.duration_ms);
    if (result.telemetry.empty())
        result.error = result.telemetry.defect ? result.telemetry.defect->message
                                               : QStringLiteral("the 'gps0' and 'gsen' boxes hold no record");
    return result;
}

Telemetry Gps0GsenTelemetryReader::fromGps0(QByteArrayView payload) {
    Telemetry telemetry;
    telemetry.format_name = kName;
    const qsizetype records = std::min<qsizetype>(payload.size() / kGps0RecordBytes, kMaxGps0Records);
    auto noteDefect = [&telemetry](QString message) {
        if (!telemetry.defect)
            telemetry.defect = TelemetryDefect{std::move(message), telemetry.fixes.size(), 0};
    };
    for (qsizetype i = 0; i < records; ++i) {
        const QByteArrayView record = payload.sliced(i * kGps0RecordBytes, kGps0RecordBytes);
        if (isZero(record))
            continue;
        std::optional<GpsFix> fix = fixFrom(record);
        if (!fix) {
            noteDefect(QStringLiteral("GPS record %1 does not read").arg(i + 1));
            continue;
        }
        fix->time_ms = std::uint32_t(i) * kMsPerGps0Record;
        telemetry.fixes.push_back(*fix);
    }
    // A file cut short ends inside a record; what came before it stays.
    const QByteArrayView rest = payload.sliced(records * kGps0RecordBytes);
    if (records < kMaxGps0Records && !rest.isEmpty() && !isZero(rest))
        noteDefect(QStringLiteral("the 'gps0' box ends inside record %1").arg(records + 1));
    return telemetry;
}

std::vector<AccelerationSample> Gps0GsenTelemetryReader::fromGsen(QByteArrayView payload,
                                                                  std::uint64_t duration_ms) {
    const qsizetype records = std::min<qsizetype>(payload.size() / kGsenRecordBytes, kMaxGsenRecords);
    std::vector<AccelerationSample> samples;
    samples.reserve(std::size_t(records));
    const auto axis = [](char count) { return double(static_cast<signed char>(count)) / kGsenCountsPerG; };
    // A movie's length from a damaged header (days, or more than a ms count holds) says
    // nothing of how the samples were spaced.
    if (duration_ms > kMaxSpreadMs)
        duration_ms = 0;
    for (qsizetype i = 0; i < records; ++i) {
        const char* p = payload.data() + i * kGsenRecordBytes;
        const std::uint64_t time_ms = duration_ms > 0
                                          ? std::uint64_t(i) * duration_ms / std::uint64_t(records)
                                          : std::uint64_t(i) * kMsPerGsenRecordUnspread;
        samples.push_back({std::uint32_t(std::min<std::uint64_t>(time_ms, UINT32_MAX)), axis(p[0]),
                           axis(p[1]), axis(p[2])});
    }
    return samples;
}

} // namespace trevano
