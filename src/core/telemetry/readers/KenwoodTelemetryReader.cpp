#include "core/telemetry/readers/KenwoodTelemetryReader.h"

#include "core/sensor/ByteSource.h"
#include "core/telemetry/TelemetryFile.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace trevano {

namespace {

constexpr std::uint32_t kUdta = IsoBox::fourcc("udta");
// "VIDEO" and the run of 'U's that marks the camera's records (the run is longer in the
// camera's files; this much is what marks it).
constexpr QByteArrayView kMark = "VIDEOUUUUUUUUUUUUUUUUUUUUUU";
constexpr char kRecordStart = char(0xfe);
// A recording is never a day long: a record dated further from the first is not one.
constexpr qint64 kMaxSpanMs = 24ll * 3600 * 1000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the record's fields in order.
class RecordCursor {
public:
    explicit RecordCursor(QByteArrayView record)
        : m_record(record) {}

    bool atEnd() const { return m_at >= m_record.size(); }
    char peek() const { return atEnd() ? '\0' : m_record[m_at]; }
    void skip() { ++m_at; }

    // Exactly count digits, as a number.
    std::optional<std::uint64_t> digits(int count) {
        if (m_record.size() - m_at < count)
            return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = m_record[m_at + i];
            if (!isDigit(c))
                return std::nullopt;
            value = value * 10 + std::uint64_t(c - '0');
        }
        m_at += count;
        return value;
    }
    // One to most digits (no more may follow), as a number.
    std::optional<std::uint64_t> digitRun(int most) {
        qsizetype end = m_at;
        while (end < m_record.size() && isDigit(m_record[end]))
            ++end;
        const qsizetype count = end - m_at;
        if (count == 0 || count > most)
            return std::nullopt;
        return digits(int(count));
    }
    // A sign and one to most digits.
    std::optional<std::int64_t> signedRun(int most) {
        const char sign = peek();
        if (sign != '+' && sign != '-')
            return std::nullopt;
        const qsizetype at = m_at;
        skip();
        const std::optional<std::uint64_t> value = digitRun(most);
        if (!value) {
            m_at = at;
            return std::nullopt;
        }
        return sign == '-' ? -std::int64_t(*value) : std::int64_t(*value);
    }
    // A sign and exactly count digits.
    std::optional<std::int64_t> signedDigits(int count) {
        const char sign = peek();
        if (sign != '+' && sign != '-')
            return std::nullopt;
        const qsizetype at = m_at;
        skip();
        const std::optional<std::uint64_t> value = digits(count);
        if (!value) {
            m_at = at;
            return std::nullopt;
        }
        return sign == '-' ? -std::int64_t(*value) : std::int64_t(*value);
    }

private:
    QByteArrayView m_record;
    qsizetype m_at = 0;
};

// yyyymmddhhmmss as ms since 1970 on the camera's clock, or nothing.
std::optional<qint64> clockMs(RecordCursor& cursor) {
    const auto year = cursor.digits(4);
    const auto month = year ? cursor.digits(2) : std::nullopt;
    const auto day = month ? cursor.digits(2) : std::nullopt;
    const auto hour = day ? cursor.digits(2) : std::nullopt;
    const auto minute = hour ? cursor.digits(2) : std::nullopt;
    const auto second = minute ? cursor.digits(2) : std::nullopt;
    if (!second)
        return std::nullopt;
    const QDate date{int(*year), int(*month), int(*day)};
    const QTime time{int(*hour), int(*minute), int(*second)};
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
}

// ddmm.mmmm (or dddmm.mmmm) written without its point, as degrees; nothing when the
// minutes or degrees are out of range.
std::optional<double> degreesFrom(std::uint64_t value, double most_deg) {
    const std::uint64_t degrees = value / 1000000;
    const std::uint64_t minutes_e4 = value % 1000000;
    if (minutes_e4 >= 600000 || double(degrees) > most_deg)
        return std::nullopt;
    const double result = double(degrees) + double(minutes_e4) / 1e4 / 60.0;
    return result <= most_deg ? std::optional<double>(result) : std::nullopt;
}

struct Record {
    qint64 clock_ms = 0;
    GpsFix fix;
    std::vector<AccelerationSample> acceleration; // times from the record's start
};

std::optional<Record> recordFrom(QByteArrayView bytes) {
    RecordCursor cursor(bytes);
    Record record;
    const std::optional<qint64> clock = clockMs(cursor);
    if (!clock)
        return std::nullopt;
    record.clock_ms = *clock;
    cursor.skip();
    if (!clockMs(cursor)) // the second reading: not used, but the record has it
        return std::nullopt;
    cursor.skip();

    const char north_south = cursor.peek();
    if (north_south != 'N' && north_south != 'S')
        return std::nullopt;
    cursor.skip();
    const std::optional<std::uint64_t> latitude = cursor.digitRun(10);
    const char east_west = cursor.peek();
    if (!latitude || (east_west != 'E' && east_west != 'W'))
        return std::nullopt;
    cursor.skip();
    const std::optional<std::uint64_t> longitude = cursor.digitRun(10);
    if (!longitude)
        return std::nullopt;
    const std::optional<double> latitude_deg = degreesFrom(*latitude, 90);
    const std::optional<double> longitude_deg = degreesFrom(*longitude, 180);
    if (!latitude_deg || !longitude_deg)
        return std::nullopt;
    GpsFix& fix = record.fix;
    fix.latitude_deg = north_south == 'S' ? -*latitude_deg : *latitude_deg;
    fix.longitude_deg = east_west == 'W' ? -*longitude_deg : *longitude_deg;
    // Zeros are what a receiver without satellites gives.
    if (*latitude == 0 && *longitude == 0)
        fix.validity = FixValidity::NotValid;

    if (const std::optional<std::int64_t> altitude = cursor.signedDigits(4)) {
        fix.altitude_m = double(*altitude);
        if (const std::optional<std::uint64_t> speed_kmh = cursor.digitRun(6))
            fix.speed_mps = double(*speed_kmh) * GpsFix::kMetresPerSecondPerKmh;
        std::vector<std::array<std::int64_t, 3>> triples;
        for (;;) {
            const auto x = cursor.signedRun(6);
            const auto y = x ? cursor.signedRun(6) : std::nullopt;
            const auto z = y ? cursor.signedRun(6) : std::nullopt;
            if (!z)
                break;
            if (triples.size() >= std::size_t(KenwoodTelemetryReader::kMaxTriplesPerRecord))
                return std::nullopt;
            triples.push_back({*x, *y, *z});
        }
        for (std::size_t i = 0; i < triples.size(); ++i)
            record.acceleration.push_back({std::uint32_t(i * 1000 / triples.size()),
                                           double(triples[i][0]) / 1000.0, double(triples[i][1]) / 1000.0,
                                           double(triples[i][2]) / 1000.0});
    }
    if (fix.validity == FixValidity::NotValid) {
        fix.altitude_m.reset();
        fix.speed_mps.reset();
    }
    return record;
}

// Padding between or after the records: no digit in it.
bool isPadding(QByteArrayView record) {
    return std::none_of(record.begin(), record.end(), isDigit);
}

const IsoBox* recordBox(TelemetryFile& file) {
    for (const IsoBox& box : file.movie().top_level) {
        if (box.type != kUdta || box.payloadSize() < std::uint64_t(kMark.size()))
            continue;
        char head[kMark.size()];
        if (file.bytes().readAt(box.payload_offset, head, sizeof head) == sizeof head &&
            QByteArrayView(head, sizeof head) == kMark)
            return &box;
    }
    return nullptr;
}

} // namespace

QString KenwoodTelemetryReader::name() const {
    return kName;
}

bool KenwoodTelemetryReader::claims(TelemetryFile& file) const {
    return recordBox(file) != nullptr;
}

TelemetryReadResult KenwoodTelemetryReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    const IsoBox* box = recordBox(file);
    if (!box) {
        result.error = QStringLiteral("the file has no 'udta' box of GPS records");
        return result;
    }
    result.telemetry = fromPayload(readBoxPayload(file.bytes(), *box, kMaxBoxBytes));
    if (result.telemetry.empty())
        result.error = result.telemetry.defect ? result.telemetry.defect->message
                                               : QStringLiteral("the 'udta' box holds no GPS record");
    return result;
}

Telemetry KenwoodTelemetryReader::fromPayload(QByteArrayView payload) {
    Telemetry telemetry;
    telemetry.format_name = kName;
    auto noteDefect = [&telemetry](QString message) {
        if (!telemetry.defect)
            telemetry.defect =
                TelemetryDefect{std::move(message), telemetry.fixes.size(), telemetry.acceleration.size()};
    };
    std::optional<qint64> first_clock_ms;
    int number = 0;
    qsizetype at = payload.indexOf(QByteArrayView("\xfe\xfe"));
    while (at >= 0) {
        const qsizetype begin = at + 2;
        qsizetype end = begin;
        while (end < payload.size() && payload[end] != kRecordStart)
            ++end;
        const QByteArrayView bytes = payload.sliced(begin, end - begin);
        at = payload.indexOf(QByteArrayView("\xfe\xfe"), end);
        if (bytes.isEmpty() || isPadding(bytes))
            continue;
        ++number;
        std::optional<Record> record = recordFrom(bytes);
        if (record && !first_clock_ms)
            first_clock_ms = record->clock_ms;
        const qint64 since_first_ms = record ? record->clock_ms - *first_clock_ms : 0;
        if (!record || since_first_ms < 0 || since_first_ms > kMaxSpanMs) {
            noteDefect(QStringLiteral("GPS record %1 does not read").arg(number));
            continue;
        }
        record->fix.time_ms = std::uint32_t(since_first_ms);
        telemetry.fixes.push_back(record->fix);
        for (AccelerationSample sample : record->acceleration) {
            sample.time_ms += record->fix.time_ms;
            telemetry.acceleration.push_back(sample);
        }
    }
    const auto byTime = [](const auto& a, const auto& b) { return a.time_ms < b.time_ms; };
    std::stable_sort(telemetry.fixes.begin(), telemetry.fixes.end(), byTime);
    std::stable_sort(telemetry.acceleration.begin(), telemetry.acceleration.end(), byTime);
    return telemetry;
}

} // namespace trevano
