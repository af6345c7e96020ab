#include "core/telemetry/readers/AutoVoxTelemetryReader.h"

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
constexpr std::uint32_t kGpsa = IsoBox::fourcc("gpsa");
constexpr std::uint32_t kGsea = IsoBox::fourcc("gsea");
constexpr int kChunkHeaderBytes = 8;

bool isTrailerTag(std::uint32_t tag) {
    return tag == kGps0 || tag == kGsen || tag == kGpsa || tag == kGsea;
}

// A tag a chunk of the trailer can have: letters, digits, '_' or blanks.
bool isWordTag(const char* tag) {
    return std::all_of(tag, tag + 4, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == ' ';
    });
}

bool isZero(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

double degreesFrom(double ddmm) {
    const double degrees = std::trunc(ddmm / 100.0);
    return degrees + (ddmm - degrees * 100.0) / 60.0;
}

// Where the trailer starts: the top-level "box" whose header is a trailer chunk's.
std::optional<std::uint64_t> trailerStart(TelemetryFile& file) {
    for (const IsoBox& box : file.movie().top_level) {
        char header[kChunkHeaderBytes];
        if (file.bytes().readAt(box.offset, header, sizeof header) != sizeof header)
            continue;
        if (isTrailerTag(be32(header)) && header[7] == 0)
            return box.offset;
    }
    return std::nullopt;
}

void noteDefect(Telemetry& telemetry, QString message) {
    if (!telemetry.defect)
        telemetry.defect =
            TelemetryDefect{std::move(message), telemetry.fixes.size(), telemetry.acceleration.size()};
}

std::optional<GpsFix> fixFrom(const char* p) {
    const double latitude_ddmm = leFloat64(p + 4);
    const double longitude_ddmm = leFloat64(p + 12);
    if (!std::isfinite(latitude_ddmm) || !std::isfinite(longitude_ddmm) || std::abs(latitude_ddmm) > 9000 ||
        std::abs(longitude_ddmm) > 18000)
        return std::nullopt;
    GpsFix fix;
    fix.time_ms = le32(p + 0x24);
    const double latitude_deg = std::abs(degreesFrom(latitude_ddmm));
    const double longitude_deg = std::abs(degreesFrom(longitude_ddmm));
    fix.latitude_deg = p[0x21] == 2 ? -latitude_deg : latitude_deg;
    fix.longitude_deg = p[0x22] == 2 ? -longitude_deg : longitude_deg;
    if (!GpsFix::isOnTheGlobe(fix.latitude_deg, fix.longitude_deg))
        return std::nullopt;
    const auto byte = [p](int at) { return int(std::uint8_t(p[at])); };
    const QDate date(1900 + byte(0x1a), byte(0x1b), byte(0x1c));
    const QTime time(byte(0x1d), byte(0x1e), byte(0x1f));
    if (date.isValid() && time.isValid())
        fix.utc_ms = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    if (latitude_ddmm == 0 && longitude_ddmm == 0) {
        fix.validity = FixValidity::NotValid;
        return fix;
    }
    fix.speed_mps = double(le16(p + 0x18)) * GpsFix::kMetresPerSecondPerKnot;
    fix.course_deg = double((byte(0x20) * 2) % 360);
    return fix;
}

// The records of a chunk, each checked by its mark; what follows the last whole record
// must be nothing or zeros.
template <typename ReadRecord>
void readRecords(QByteArrayView data, int record_bytes, QByteArrayView mark, const char* chunk,
                 Telemetry& telemetry, ReadRecord readRecord) {
    const qsizetype records = data.size() / record_bytes;
    for (qsizetype i = 0; i < records; ++i) {
        const QByteArrayView record = data.sliced(i * record_bytes, record_bytes);
        if (!record.startsWith(mark) || !readRecord(record.data())) {
            noteDefect(telemetry,
                       QStringLiteral("record %1 of the '%2' chunk does not read").arg(i + 1).arg(chunk));
            if (!record.startsWith(mark))
                return; // out of step with the records: nothing after it can be trusted
        }
    }
    const QByteArrayView rest = data.sliced(records * record_bytes);
    if (!rest.isEmpty() && !isZero(rest))
        noteDefect(telemetry,
                   QStringLiteral("the '%1' chunk ends inside record %2").arg(chunk).arg(records + 1));
}

} // namespace

QString AutoVoxTelemetryReader::name() const {
    return kName;
}

bool AutoVoxTelemetryReader::claims(TelemetryFile& file) const {
    return trailerStart(file).has_value();
}

void AutoVoxTelemetryReader::readGps0(QByteArrayView data, Telemetry& telemetry) {
    readRecords(data, kGps0RecordBytes, "AITG", "gps0", telemetry, [&telemetry](const char* p) {
        const std::optional<GpsFix> fix = fixFrom(p);
        if (fix)
            telemetry.fixes.push_back(*fix);
        return fix.has_value();
    });
}

void AutoVoxTelemetryReader::readGsen(QByteArrayView data, Telemetry& telemetry) {
    readRecords(data, kGsenRecordBytes, "AITS", "gsen", telemetry, [&telemetry](const char* p) {
        const auto axis = [](char count) {
            return double(static_cast<signed char>(count)) / kGsenCountsPerG;
        };
        telemetry.acceleration.push_back({le32(p + 8), axis(p[4]), axis(p[5]), axis(p[6])});
        return true;
    });
}

TelemetryReadResult AutoVoxTelemetryReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    Telemetry& telemetry = result.telemetry;
    telemetry.format_name = kName;
    const std::optional<std::uint64_t> start = trailerStart(file);
    if (!start) {
        result.error = QStringLiteral("the file has no GPS trailer");
        return result;
    }
    ByteSource& bytes = file.bytes();
    std::uint64_t position = *start;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        char header[kChunkHeaderBytes];
        if (bytes.readAt(position, header, sizeof header) != sizeof header)
            break;
        const std::uint32_t tag = be32(header);
        if (tag == 0)
            break;
        const std::uint32_t length = le32(header + 4);
        if (!isWordTag(header) || length >= kMaxChunkBytes) {
            noteDefect(telemetry, QStringLiteral("the GPS trailer is damaged after %1 chunks").arg(chunk));
            break;
        }
        const std::uint64_t data_at = position + kChunkHeaderBytes;
        const std::uint64_t held = bytes.size() - std::min(bytes.size(), data_at);
        const char* name = tag == kGps0 ? "gps0" : tag == kGsen ? "gsen" : nullptr;
        if (name) {
            const std::uint64_t wanted = std::min<std::uint64_t>(length, held);
            QByteArray data(qsizetype(wanted), Qt::Uninitialized);
            data.truncate(qsizetype(bytes.readAt(data_at, data.data(), std::size_t(wanted))));
            if (tag == kGps0)
                readGps0(data, telemetry);
            else
                readGsen(data, telemetry);
        }
        if (length > held) {
            noteDefect(telemetry, QStringLiteral("the file ends inside the trailer's '%1' chunk")
                                      .arg(QString::fromLatin1(header, 4)));
            break;
        }
        position = data_at + length;
    }
    const auto byTime = [](const auto& a, const auto& b) { return a.time_ms < b.time_ms; };
    std::stable_sort(telemetry.fixes.begin(), telemetry.fixes.end(), byTime);
    std::stable_sort(telemetry.acceleration.begin(), telemetry.acceleration.end(), byTime);
    if (telemetry.empty())
        result.error =
            telemetry.defect ? telemetry.defect->message : QStringLiteral("the GPS trailer holds no record");
    return result;
}

} // namespace trevano
