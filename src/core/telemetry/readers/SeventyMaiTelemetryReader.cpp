#include "core/telemetry/readers/SeventyMaiTelemetryReader.h"

#include "core/common/ByteOrder.h"
#include "core/telemetry/TelemetryFile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace trevano {

namespace {

constexpr std::uint32_t kGpsBox = IsoBox::fourcc("GPS ");

bool isZero(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// ddmm.mmm × 1000 as degrees; kept in integers until the last division so the figure is
// as exact as the record.
double degreesFromThousandthMinutes(std::uint32_t value) {
    const std::uint32_t degrees = value / 100000;
    const std::uint32_t thousandth_minutes = value % 100000;
    return degrees + thousandth_minutes / 60000.0;
}

// Every top-level 'GPS ' box, in file order: firmware (and a recording cut short and
// continued) can leave more than one, the first of them empty.
std::vector<IsoBox> gpsBoxes(TelemetryFile& file) {
    std::vector<IsoBox> boxes;
    for (const IsoBox& box : file.movie().top_level)
        if (box.type == kGpsBox)
            boxes.push_back(box);
    return boxes;
}

// Whether a box's first record has the hemisphere letters of a record (or the zeros of a
// box with no fix yet).
bool startsWithRecord(TelemetryFile& file, const IsoBox& box) {
    if (box.payloadSize() < SeventyMaiTelemetryReader::kRecordBytes)
        return false;
    const QByteArray first = readBoxPayload(file.bytes(), box, SeventyMaiTelemetryReader::kRecordBytes);
    if (first.size() < SeventyMaiTelemetryReader::kRecordBytes)
        return false;
    const char latitude = first[16];
    const char longitude = first[21];
    return (latitude == 'N' || latitude == 'S' || latitude == 0) &&
           (longitude == 'E' || longitude == 'W' || longitude == 0);
}

// What one record says, or nothing when it is not a record the camera writes.
std::optional<GpsFix> fixFrom(QByteArrayView record) {
    const char latitude_hemisphere = record[16];
    const char longitude_hemisphere = record[21];
    const bool latitude_known = latitude_hemisphere == 'N' || latitude_hemisphere == 'S';
    const bool longitude_known = longitude_hemisphere == 'E' || longitude_hemisphere == 'W';
    const bool latitude_blank = latitude_hemisphere == 0;
    const bool longitude_blank = longitude_hemisphere == 0;
    if ((!latitude_known && !latitude_blank) || (!longitude_known && !longitude_blank))
        return std::nullopt;
    const std::uint32_t seconds = le32(record.data() + 8);
    if (seconds > UINT32_MAX / 1000)
        return std::nullopt;
    GpsFix fix;
    fix.time_ms = seconds * 1000;
    if (!latitude_known || !longitude_known) {
        // A record written while the receiver searched: its time, no position.
        fix.validity = FixValidity::NotValid;
        return fix;
    }
    const double latitude_deg = degreesFromThousandthMinutes(le32(record.data() + 17));
    const double longitude_deg = degreesFromThousandthMinutes(le32(record.data() + 22));
    if (latitude_deg > 90 || longitude_deg > 180)
        return std::nullopt;
    fix.latitude_deg = latitude_hemisphere == 'S' ? -latitude_deg : latitude_deg;
    fix.longitude_deg = longitude_hemisphere == 'W' ? -longitude_deg : longitude_deg;
    fix.speed_mps = le32(record.data() + 12) / 1000.0 * GpsFix::kMetresPerSecondPerKmh;
    return fix;
}

} // namespace

QString SeventyMaiTelemetryReader::name() const {
    return kName;
}

bool SeventyMaiTelemetryReader::claims(TelemetryFile& file) const {
    for (const IsoBox& box : gpsBoxes(file))
        if (startsWithRecord(file, box))
            return true;
    return false;
}

TelemetryReadResult SeventyMaiTelemetryReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    const std::vector<IsoBox> boxes = gpsBoxes(file);
    if (boxes.empty()) {
        result.error = QStringLiteral("the file has no 'GPS ' box");
        return result;
    }
    Telemetry& telemetry = result.telemetry;
    telemetry.format_name = kName;
    // The boxes' records one after another, in file order, no more than a day of them in all.
    std::uint64_t records_left = kMaxRecords;
    for (std::size_t i = 0; i < boxes.size() && records_left > 0; ++i) {
        // An empty box, or one the camera sized but wrote nothing into, adds nothing.
        if (!startsWithRecord(file, boxes[i]))
            continue;
        const QByteArray payload =
            readBoxPayload(file.bytes(), boxes[i], records_left * std::uint64_t(kRecordBytes));
        Telemetry part = fromPayload(payload);
        records_left -= std::min<std::uint64_t>(records_left, std::uint64_t(payload.size()) / kRecordBytes);
        if (part.defect && !telemetry.defect) {
            telemetry.defect = part.defect;
            telemetry.defect->fixes_before += telemetry.fixes.size();
            if (boxes.size() > 1)
                telemetry.defect->message += QStringLiteral(" (in 'GPS ' box %1)").arg(i + 1);
        }
        telemetry.fixes.insert(telemetry.fixes.end(), part.fixes.begin(), part.fixes.end());
    }
    std::stable_sort(telemetry.fixes.begin(), telemetry.fixes.end(),
                     [](const GpsFix& a, const GpsFix& b) { return a.time_ms < b.time_ms; });
    if (telemetry.empty() && telemetry.defect)
        result.error = telemetry.defect->message;
    return result;
}

Telemetry SeventyMaiTelemetryReader::fromPayload(QByteArrayView payload) {
    Telemetry telemetry;
    telemetry.format_name = kName;
    const qsizetype records = std::min<qsizetype>(payload.size() / kRecordBytes, kMaxRecords);
    auto noteDefect = [&telemetry](QString message) {
        if (!telemetry.defect)
            telemetry.defect = TelemetryDefect{std::move(message), telemetry.fixes.size(), 0};
    };
    bool ended = false;
    for (qsizetype i = 0; i < records; ++i) {
        const QByteArrayView record = payload.sliced(i * kRecordBytes, kRecordBytes);
        if (isZero(record)) {
            ended = true;
            break;
        }
        if (const std::optional<GpsFix> fix = fixFrom(record))
            telemetry.fixes.push_back(*fix);
        else
            noteDefect(QStringLiteral("GPS record %1 does not read").arg(i + 1));
    }
    // A file cut short ends inside a record; what came before it stays.
    const QByteArrayView rest = payload.sliced(records * kRecordBytes);
    if (!ended && records < kMaxRecords && !rest.isEmpty() && !isZero(rest))
        noteDefect(QStringLiteral("the GPS box ends inside record %1").arg(records + 1));
    std::stable_sort(telemetry.fixes.begin(), telemetry.fixes.end(),
                     [](const GpsFix& a, const GpsFix& b) { return a.time_ms < b.time_ms; });
    return telemetry;
}

} // namespace trevano
