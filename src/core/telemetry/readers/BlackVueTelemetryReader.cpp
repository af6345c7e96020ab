#include "core/telemetry/readers/BlackVueTelemetryReader.h"

#include "core/common/ByteOrder.h"
#include "core/sensor/ByteSource.h"
#include "core/telemetry/NmeaFixBuilder.h"
#include "core/telemetry/NmeaSentence.h"
#include "core/telemetry/TelemetryFile.h"

#include <QByteArrayView>

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

namespace trevano {

namespace {

constexpr std::uint32_t kFree = IsoBox::fourcc("free");
constexpr std::uint32_t kGps = IsoBox::fourcc("gps ");
constexpr std::uint32_t k3gf = IsoBox::fourcc("3gf ");
constexpr std::uint32_t kSttm = IsoBox::fourcc("sttm");

constexpr std::size_t kRecordBytes = 10;
constexpr std::uint32_t kEndOfRecords = 0xffffffffu;
// What a log line starts with: "[" and the digits of its timestamp.
constexpr int kLinePrefixBytes = 16;

// The camera's boxes: the first of each kind.
struct BlackVueBoxes {
    std::optional<IsoBox> gps;
    std::optional<IsoBox> acceleration;
    std::optional<IsoBox> start_time;
};

bool isCameraBox(std::uint32_t type) {
    constexpr std::uint32_t kCameraBoxTypes[] = {IsoBox::fourcc("cprt"),
                                                 IsoBox::fourcc("sttm"),
                                                 IsoBox::fourcc("ptnm"),
                                                 IsoBox::fourcc("ptrh"),
                                                 IsoBox::fourcc("thum"),
                                                 kGps,
                                                 k3gf};
    return std::find(std::begin(kCameraBoxTypes), std::end(kCameraBoxTypes), type) !=
           std::end(kCameraBoxTypes);
}

void take(BlackVueBoxes& boxes, const IsoBox& box) {
    if (box.type == kGps && !boxes.gps)
        boxes.gps = box;
    else if (box.type == k3gf && !boxes.acceleration)
        boxes.acceleration = box;
    else if (box.type == kSttm && !boxes.start_time)
        boxes.start_time = box;
}

BlackVueBoxes locate(TelemetryFile& file) {
    BlackVueBoxes boxes;
    for (const IsoBox& box : file.movie().top_level) {
        if (box.type != kFree) {
            take(boxes, box);
            continue;
        }
        // A 'free' box is padding in most files; the camera's holds its boxes, the first
        // of them one of its known types.
        IsoBoxIterator children(file.bytes(), box.payload_offset, box.end);
        IsoBox child;
        if (!children.next(child) || !isCameraBox(child.type))
            continue;
        do
            take(boxes, child);
        while (children.next(child));
    }
    return boxes;
}

// "[1533535199000]" at the start of a line: the timestamp and the rest of the line.
std::optional<qint64> lineTimestamp(QByteArrayView& line) {
    if (line.isEmpty() || line.front() != '[')
        return std::nullopt;
    qint64 value = 0;
    qsizetype i = 1;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return std::nullopt;
        value = value * 10 + (line[i] - '0');
    }
    if (i == 1 || i >= line.size() || line[i] != ']')
        return std::nullopt;
    line = line.sliced(i + 1);
    return value;
}

bool looksLikeLog(ByteSource& bytes, const IsoBox& gps) {
    QByteArray head = readBoxPayload(bytes, gps, kLinePrefixBytes + 8);
    QByteArrayView line(head);
    while (!line.isEmpty() && (line.front() == '\r' || line.front() == '\n'))
        line = line.sliced(1);
    return lineTimestamp(line).has_value() && (line.isEmpty() || line.front() == '$');
}

std::optional<qint64> readStartTime(ByteSource& bytes, const IsoBox& sttm) {
    const QByteArray payload = readBoxPayload(bytes, sttm, 8);
    if (payload.size() < 8)
        return std::nullopt;
    const std::uint64_t value = be64(payload.constData());
    if (value == 0 || value > std::uint64_t(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(value);
}

std::uint32_t msSince(qint64 start_ms, qint64 time_ms) {
    if (time_ms <= start_ms)
        return 0;
    const qint64 elapsed = time_ms - start_ms;
    return elapsed > qint64(std::numeric_limits<std::uint32_t>::max())
               ? std::numeric_limits<std::uint32_t>::max()
               : std::uint32_t(elapsed);
}

void readLog(ByteSource& bytes, const IsoBox& gps, std::optional<qint64> start_time, Telemetry& telemetry) {
    const QByteArray log = readBoxPayload(bytes, gps, BlackVueTelemetryReader::kMaxBoxBytes);
    const QByteArrayView all(log);
    NmeaFixBuilder builder;
    std::optional<qint64> stamp;
    std::optional<qint64> start;
    qsizetype begin = 0;
    while (begin < all.size()) {
        qsizetype end = all.indexOf('\n', begin);
        if (end < 0)
            end = all.size();
        QByteArrayView line = all.sliced(begin, end - begin);
        begin = end + 1;
        // The box is padded with zeros after the last line.
        const qsizetype nul = line.indexOf('\0');
        if (nul >= 0)
            line.truncate(nul);
        if (const auto own = lineTimestamp(line))
            stamp = own;
        // A line without its own timestamp was written with the one before it.
        const qsizetype dollar = line.indexOf('$');
        if (!stamp || dollar < 0)
            continue;
        if (!start) {
            // The lines are timed from the recording's start time in 'sttm' (ExifTool's
            // notes on these boxes do the same: sample time = line timestamp - start
            // time); a file without one, or whose start time is not on the log's clock,
            // is timed from its first line.
            const bool fits = start_time && *start_time <= *stamp &&
                              *stamp - *start_time <= BlackVueTelemetryReader::kMaxStartToFirstLineMs;
            start = fits ? *start_time : *stamp;
        }
        const QByteArrayView text = line.sliced(dollar);
        if (const auto sentence = NmeaSentence::parse(text)) {
            builder.add(*sentence, msSince(*start, *stamp));
        } else if (NmeaSentence::looksLikeFixSentence(text) && !telemetry.defect) {
            telemetry.defect = TelemetryDefect{
                QStringLiteral("a GPS sentence does not read (a wrong checksum or a cut line): %1")
                    .arg(QString::fromLatin1(text.first(std::min<qsizetype>(text.size(), 80)))),
                builder.fixCount(), 0};
        }
    }
    telemetry.fixes = builder.finish();
}

// Acceleration: 128 counts per g. The '3gf' data's public description (the Synalysis
// grammar "3gf.grammar": "Vertical acceleration with 128 equaling 1g", then left-right and
// forward-back) says so; ExifTool divides the counts by 10 instead but calls the result g,
// which would make the 1 g a resting camera feels read 12.8, so its figure is not used.
void readAcceleration(ByteSource& bytes, const IsoBox& box, Telemetry& telemetry) {
    const QByteArray records = readBoxPayload(bytes, box, BlackVueTelemetryReader::kMaxBoxBytes);
    const std::size_t count = std::size_t(records.size()) / kRecordBytes;
    telemetry.acceleration.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char* record = records.constData() + i * kRecordBytes;
        const std::uint32_t time_ms = be32(record);
        if (time_ms == kEndOfRecords)
            break;
        // Zeros fill the box after the last record: a real reading always feels gravity.
        if (std::all_of(record, record + kRecordBytes, [](char c) { return c == 0; }))
            continue;
        const auto g = [](std::int16_t counts) { return counts / BlackVueTelemetryReader::kCountsPerG; };
        telemetry.acceleration.push_back({time_ms, g(std::int16_t(be16(record + 4))),
                                          g(std::int16_t(be16(record + 6))),
                                          g(std::int16_t(be16(record + 8)))});
    }
    std::stable_sort(
        telemetry.acceleration.begin(), telemetry.acceleration.end(),
        [](const AccelerationSample& a, const AccelerationSample& b) { return a.time_ms < b.time_ms; });
}

} // namespace

QString BlackVueTelemetryReader::name() const {
    return kName;
}

bool BlackVueTelemetryReader::claims(TelemetryFile& file) const {
    const BlackVueBoxes boxes = locate(file);
    return (boxes.gps && looksLikeLog(file.bytes(), *boxes.gps)) ||
           (boxes.acceleration && boxes.acceleration->payloadSize() >= kRecordBytes);
}

TelemetryReadResult BlackVueTelemetryReader::read(TelemetryFile& file) const {
    const BlackVueBoxes boxes = locate(file);
    TelemetryReadResult result;
    const std::optional<qint64> start =
        boxes.start_time ? readStartTime(file.bytes(), *boxes.start_time) : std::nullopt;
    if (boxes.gps)
        readLog(file.bytes(), *boxes.gps, start, result.telemetry);
    if (boxes.acceleration)
        readAcceleration(file.bytes(), *boxes.acceleration, result.telemetry);
    if (result.telemetry.empty())
        result.error = QStringLiteral("the camera's GPS log and G-sensor boxes hold no reading");
    return result;
}

} // namespace trevano
