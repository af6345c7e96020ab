/*
 * Turns numbers, UTC times and positions into the bytes PostgreSQL reads in COPY text and
 * geography input, appending to a caller's QByteArray so a whole batch of rows builds in one
 * buffer. Times go through civilFromDays and zero-padded appendDigits. Positions become
 * hexadecimal EWKB through appendLittleEndianHex, which copies each value's native bytes, so the
 * build only compiles on a little-endian machine.
 */
#include "core/library/server/PgCopyText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>

namespace trevano {

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t days, int* year, unsigned* month, unsigned* day) {
    // Worked example: days 0 gives era 4, day_of_era 135080, year_of_era 369, day_of_year 306 and
    // mp 10, so day 1, month 1 and year 369 + 1600 + 1 = 1970. mp 0 is March, and mp 10 and 11 are
    // January and February, which belong to the next year: hence the +1.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto day_of_era = unsigned(days - era * 146097);
    const unsigned year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned mp = (5 * day_of_year + 2) / 153;
    *day = day_of_year - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = int(std::int64_t(year_of_era) + era * 400 + (*month <= 2 ? 1 : 0));
}

void appendDigits(QByteArray& out, unsigned value, int width) {
    std::array<char, 8> digits{};
    // Writes exactly width digits, right to left and zero-padded: 7 at width 2 gives "07". Digits
    // beyond width are dropped, and width must not exceed 8.
    for (int i = width - 1; i >= 0; --i) {
        digits[std::size_t(i)] = char('0' + value % 10);
        value /= 10;
    }
    out.append(digits.data(), width);
}

void appendHexBytes(QByteArray& out, const unsigned char* bytes, std::size_t count) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count; ++i) {
        out.append(kHex[bytes[i] >> 4]);
        out.append(kHex[bytes[i] & 0xF]);
    }
}

template <typename T> void appendLittleEndianHex(QByteArray& out, T value) {
    static_assert(std::endian::native == std::endian::little, "EWKB is written little-endian");
    std::array<unsigned char, sizeof(T)> bytes{};
    // Copies the bytes as stored. The static_assert makes them the little-endian order announced
    // by the leading 01, and a double's bits come through unchanged.
    std::memcpy(bytes.data(), &value, sizeof(T));
    appendHexBytes(out, bytes.data(), bytes.size());
}

constexpr std::uint32_t kSrid = 4326;
constexpr std::uint32_t kPoint = 1;
constexpr std::uint32_t kMultiPoint = 4;
constexpr std::uint32_t kHasSrid = 0x20000000;

} // namespace

void PgCopyText::appendUtcTime(QByteArray& out, qint64 utc_ms) {
    const std::int64_t day_ms = 86400000;
    std::int64_t days = utc_ms / day_ms;
    std::int64_t rest_ms = utc_ms % day_ms;
    // % truncates toward zero, so a negative remainder is moved into [0, day). For example, -1 ms
    // becomes day -1 with 86399999 ms, written as 1969-12-31 23:59:59.999+00.
    if (rest_ms < 0) {
        rest_ms += day_ms;
        --days;
    }
    int year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, &year, &month, &day);
    appendDigits(out, unsigned(year), 4);
    out.append('-');
    appendDigits(out, month, 2);
    out.append('-');
    appendDigits(out, day, 2);
    out.append(' ');
    appendDigits(out, unsigned(rest_ms / 3600000), 2);
    out.append(':');
    appendDigits(out, unsigned(rest_ms / 60000 % 60), 2);
    out.append(':');
    appendDigits(out, unsigned(rest_ms / 1000 % 60), 2);
    out.append('.');
    appendDigits(out, unsigned(rest_ms % 1000), 3);
    out.append("+00", 3);
}

QByteArray PgCopyText::utcTime(qint64 utc_ms) {
    QByteArray text;
    appendUtcTime(text, utc_ms);
    return text;
}

void PgCopyText::appendInteger(QByteArray& out, qint64 value) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end - digits.data());
}

void PgCopyText::appendReal(QByteArray& out, double value) {
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end - digits.data());
}

void PgCopyText::appendPointHex(QByteArray& out, double latitude_deg, double longitude_deg) {
    out.append("01", 2);
    appendLittleEndianHex(out, kPoint | kHasSrid);
    appendLittleEndianHex(out, kSrid);
    appendLittleEndianHex(out, longitude_deg);
    appendLittleEndianHex(out, latitude_deg);
}

QByteArray PgCopyText::multiPointHex(const QList<TrackFix>& points) {
    QByteArray out;
    // 13 header bytes and 21 bytes per point, two hex characters each: 26 + 42 × n.
    out.reserve(26 + points.size() * 42);
    out.append("01", 2);
    appendLittleEndianHex(out, kMultiPoint | kHasSrid);
    appendLittleEndianHex(out, kSrid);
    appendLittleEndianHex(out, std::uint32_t(points.size()));
    for (const TrackFix& point : points) {
        out.append("01", 2);
        appendLittleEndianHex(out, kPoint);
        appendLittleEndianHex(out, point.longitude);
        appendLittleEndianHex(out, point.latitude);
    }
    return out;
}

} // namespace trevano
