#include "core/telemetry/readers/NovatekGpsBlock.h"

#include "core/common/ByteOrder.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTime>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

namespace trevano {

namespace {

using Layout = NovatekBlockLayout;
using Problem = NovatekBlockProblem;

// Reads of a block already known to hold the bytes asked for.
class BlockBytes {
public:
    explicit BlockBytes(QByteArrayView bytes)
        : m_bytes(bytes) {}

    qsizetype size() const { return m_bytes.size(); }
    char at(qsizetype offset) const { return m_bytes[offset]; }
    bool has(qsizetype offset, QByteArrayView text) const {
        return offset + text.size() <= m_bytes.size() && m_bytes.sliced(offset, text.size()) == text;
    }
    bool zeros(qsizetype offset, qsizetype count) const {
        for (qsizetype i = 0; i < count; ++i)
            if (m_bytes[offset + i] != 0)
                return false;
        return true;
    }
    std::uint32_t u32(qsizetype offset) const { return le32(m_bytes.data() + offset); }
    std::int32_t i32(qsizetype offset) const { return static_cast<std::int32_t>(u32(offset)); }
    std::uint64_t u64(qsizetype offset) const { return le64(m_bytes.data() + offset); }
    double f32(qsizetype offset) const { return double(leFloat32(m_bytes.data() + offset)); }
    double f64(qsizetype offset) const { return leFloat64(m_bytes.data() + offset); }

private:
    QByteArrayView m_bytes;
};

// The receiver's status letter: 'A' a fix, 'V' still searching.
std::optional<FixValidity> statusOf(char status) {
    if (status == 'A')
        return FixValidity::Valid;
    if (status == 'V')
        return FixValidity::NotValid;
    return std::nullopt;
}

// Whether status and hemisphere letters read as a record: a searching receiver may leave
// the hemispheres blank.
bool statusAndHemispheres(char status, char latitude, char longitude) {
    const auto validity = statusOf(status);
    if (!validity)
        return false;
    const bool blank_allowed = *validity == FixValidity::NotValid;
    const bool latitude_ok = latitude == 'N' || latitude == 'S' || (blank_allowed && latitude == 0);
    const bool longitude_ok = longitude == 'E' || longitude == 'W' || (blank_allowed && longitude == 0);
    return latitude_ok && longitude_ok;
}

// ddmm.mmmm (or dddmm.mmmm) as degrees.
double degreesFromNmea(double value) {
    const double whole = std::trunc(std::fabs(value) / 100);
    return whole + (std::fabs(value) - whole * 100) / 60;
}

std::optional<qint64> utcMs(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                            std::uint32_t minute, double second) {
    if (year < 2000)
        year += 2000; // most layouts keep years since 2000
    if (year > 2200 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        !(second >= 0 && second < 60))
        return std::nullopt;
    const QDate date{int(year), int(month), int(day)};
    if (!date.isValid())
        return std::nullopt;
    const QDateTime start_of_minute(date, QTime(int(hour), int(minute)), Qt::UTC);
    return start_of_minute.toMSecsSinceEpoch() + static_cast<qint64>(std::llround(second * 1000));
}

// Fills a fix's position from ddmm.mmmm values (or degrees) and the hemisphere letters;
// false when the values are not a place on Earth.
enum class PositionUnit { NmeaMinutes, Degrees };

bool setPosition(GpsFix& fix, double latitude, char latitude_hemisphere, double longitude,
                 char longitude_hemisphere, PositionUnit unit) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return false;
    const double latitude_deg =
        unit == PositionUnit::NmeaMinutes ? degreesFromNmea(latitude) : std::fabs(latitude);
    const double longitude_deg =
        unit == PositionUnit::NmeaMinutes ? degreesFromNmea(longitude) : std::fabs(longitude);
    if (latitude_deg > 90 || longitude_deg > 180)
        return false;
    fix.latitude_deg = latitude_hemisphere == 'S' ? -latitude_deg : latitude_deg;
    fix.longitude_deg = longitude_hemisphere == 'W' ? -longitude_deg : longitude_deg;
    return true;
}

std::optional<double> finite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> course(double degrees) {
    if (!std::isfinite(degrees) || degrees < -360 || degrees > 720)
        return std::nullopt;
    double normal = std::fmod(degrees, 360);
    if (normal < 0)
        normal += 360;
    return normal;
}

std::optional<double> speedFromKnots(double knots) {
    return std::isfinite(knots) && knots >= 0 ? std::optional<double>(knots * GpsFix::kMetresPerSecondPerKnot)
                                              : std::nullopt;
}

AccelerationSample accelerationOf(const BlockBytes& b, qsizetype offset, double counts_per_g) {
    return {0, b.i32(offset) / counts_per_g, b.i32(offset + 4) / counts_per_g,
            b.i32(offset + 8) / counts_per_g};
}

// Layouts whose position the camera scrambles; recognised so they are not misread.
bool isScrambled(const BlockBytes& b) {
    static constexpr std::array<char, 8> kXorHeader{'\xaa', '\xaa', '\xf2', '\xe1', '\xf0', '\xee', 'T', 'T'};
    if (b.has(18, QByteArrayView(kXorHeader.data(), kXorHeader.size())))
        return true;
    for (qsizetype at : {16, 48, 80})
        if (b.has(at, QByteArrayView("LIGOGPSINFO\0", 12)))
            return true;
    if (b.has(60, "4W`b]S<"))
        return true;
    if (b.has(0x45, "ATC"))
        return true;
    // Status and hemispheres at 0x48 followed by zeros: the position is in scrambled
    // doubles at 0x50.
    if (b.size() >= 0x50 && b.u32(0x40) >= 1 && b.u32(0x40) <= 12 && b.u32(0x44) >= 1 && b.u32(0x44) <= 31 &&
        b.at(0x48) == 'A' && (b.at(0x49) == 'N' || b.at(0x49) == 'S') &&
        (b.at(0x4a) == 'E' || b.at(0x4a) == 'W') && b.zeros(0x4b, 5))
        return true;
    return false;
}

// The compact layout's variants with the position as text: two 20-byte fields at 0x2c and
// 0x40, each a text padded with zeros to the field's end. A float position whose bytes
// happen to be printable is none of these: its fields are not text of that shape.
constexpr qsizetype kTextLatitudeAt = 0x2c;
constexpr qsizetype kTextLongitudeAt = 0x40;
constexpr qsizetype kTextFieldBytes = 20;
constexpr qsizetype kTextLayoutBytes = 0x78;

enum class TextField { Base64, Decimal, Other };

// What one field holds: base64 text of 8 to 20 characters (with its '=' padding), or a
// decimal number ddmm.mmmm; then only zeros.
TextField textField(const BlockBytes& b, qsizetype offset) {
    qsizetype end = offset + kTextFieldBytes;
    while (end > offset && b.at(end - 1) == 0)
        --end;
    const qsizetype length = end - offset;
    const auto isBase64 = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '/';
    };
    qsizetype letters = 0;
    while (letters < length && isBase64(b.at(offset + letters)))
        ++letters;
    qsizetype padding = 0;
    while (letters + padding < length && padding < 2 && b.at(offset + letters + padding) == '=')
        ++padding;
    if (letters >= 8 && letters + padding == length)
        return TextField::Base64;
    qsizetype whole = 0;
    while (whole < length && std::isdigit(static_cast<unsigned char>(b.at(offset + whole))))
        ++whole;
    if (whole >= 1 && whole <= 5 && whole + 1 < length && b.at(offset + whole) == '.') {
        qsizetype i = whole + 1;
        while (i < length && std::isdigit(static_cast<unsigned char>(b.at(offset + i))))
            ++i;
        if (i == length)
            return TextField::Decimal;
    }
    return TextField::Other;
}

// Which text both position fields hold: Other when they differ or are not text.
TextField textPosition(const BlockBytes& b) {
    if (b.size() < kTextLayoutBytes)
        return TextField::Other;
    const TextField latitude = textField(b, kTextLatitudeAt);
    return latitude == textField(b, kTextLongitudeAt) ? latitude : TextField::Other;
}

NovatekGpsBlock failed(Problem kind, std::optional<Layout> layout = std::nullopt) {
    NovatekGpsBlock block;
    block.problem = kind;
    block.layout = layout;
    return block;
}

// The common ending: a searching receiver's fix keeps its time only; a fix whose values
// are not a place is a bad block.
NovatekGpsBlock finish(Layout layout, GpsFix fix, bool position_ok,
                       std::optional<AccelerationSample> acceleration) {
    NovatekGpsBlock block;
    block.layout = layout;
    if (fix.validity == FixValidity::NotValid) {
        fix.latitude_deg = fix.longitude_deg = 0;
        fix.speed_mps.reset();
        fix.course_deg.reset();
        fix.altitude_m.reset();
    } else if (!position_ok) {
        return failed(Problem::BadValues, layout);
    }
    block.fix = fix;
    block.acceleration = acceleration;
    return block;
}

NovatekGpsBlock floatFix(const BlockBytes& b) {
    GpsFix fix;
    fix.validity = *statusOf(b.at(0x48));
    fix.utc_ms = utcMs(b.u32(0x3c), b.u32(0x40), b.u32(0x44), b.u32(0x30), b.u32(0x34), b.u32(0x38));
    const char lat_ref = b.at(0x49);
    const char lon_ref = b.at(0x4a);
    if (b.has(16, "IQS")) {
        const bool ok =
            setPosition(fix, b.i32(0x4c) / 1e7, lat_ref, b.i32(0x50) / 1e7, lon_ref, PositionUnit::Degrees);
        const double speed_mps = b.i32(0x54) / 100.0;
        if (speed_mps >= 0)
            fix.speed_mps = speed_mps;
        // (The float at 0x58 may be the altitude in mm; no sample confirms it, so it is left.)
        return finish(Layout::IntegerFix, fix, ok, std::nullopt);
    }
    double latitude = b.f32(0x4c);
    double longitude = b.f32(0x50);
    fix.speed_mps = speedFromKnots(b.f32(0x54));
    fix.course_deg = course(b.f32(0x58));
    if (b.size() >= 0xa8) {
        // Firmware that repeats the position as doubles: the same place, more digits.
        const double latitude_2 = b.f64(0x70);
        const double longitude_2 = b.f64(0x80);
        if (std::fabs(latitude_2 - latitude) < 0.001 && std::fabs(longitude_2 - longitude) < 0.001) {
            latitude = latitude_2;
            longitude = longitude_2;
            fix.altitude_m = finite(b.f64(0xa0));
        }
    }
    const bool ok = setPosition(fix, latitude, lat_ref, longitude, lon_ref, PositionUnit::NmeaMinutes);
    return finish(Layout::FloatFix, fix, ok, std::nullopt);
}

NovatekGpsBlock compactFix(const BlockBytes& b) {
    GpsFix fix;
    fix.validity = *statusOf(b.at(0x28));
    // A year given whole (rather than since 2000) comes with the camera's local time.
    if (b.u32(0x1c) < 2000)
        fix.utc_ms = utcMs(b.u32(0x1c), b.u32(0x20), b.u32(0x24), b.u32(0x10), b.u32(0x14), b.u32(0x18));
    fix.speed_mps = speedFromKnots(b.f32(0x34));
    fix.course_deg = course(b.f32(0x38));
    const bool ok =
        setPosition(fix, b.f32(0x2c), b.at(0x29), b.f32(0x30), b.at(0x2a), PositionUnit::NmeaMinutes);
    std::optional<AccelerationSample> acceleration;
    // Zeros, or 1 to 6 counted in u16, when the camera has no G-sensor reading.
    static constexpr char kCounting[12] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};
    if (!b.zeros(0x3c, 12) && !b.has(0x3c, QByteArrayView(kCounting, 12)))
        acceleration = accelerationOf(b, 0x3c, 256);
    return finish(Layout::CompactFix, fix, ok, acceleration);
}

NovatekGpsBlock compactTextFix(const BlockBytes& b) {
    GpsFix fix;
    fix.validity = *statusOf(b.at(0x28));
    if (b.u32(0x1c) < 2000)
        fix.utc_ms = utcMs(b.u32(0x1c), b.u32(0x20), b.u32(0x24), b.u32(0x10), b.u32(0x14), b.u32(0x18));
    fix.speed_mps = speedFromKnots(b.f32(0x54));
    fix.course_deg = course(b.f32(0x58));
    const auto fieldNumber = [&b](qsizetype at) {
        QByteArray text;
        for (qsizetype i = 0; i < kTextFieldBytes && b.at(at + i) != 0; ++i)
            text.append(b.at(at + i));
        bool ok = false;
        const double value = text.toDouble(&ok);
        return ok ? value : std::numeric_limits<double>::quiet_NaN();
    };
    // (The i32 values at 0x5c are the G-sensor's raw counts, of a scale that differs from
    // axis to axis: they are left.)
    const bool ok = setPosition(fix, fieldNumber(kTextLatitudeAt), b.at(0x29), fieldNumber(kTextLongitudeAt),
                                b.at(0x2a), PositionUnit::NmeaMinutes);
    return finish(Layout::CompactTextFix, fix, ok, std::nullopt);
}

NovatekGpsBlock statusFirstFix(const BlockBytes& b) {
    if (b.u32(0x48) < 1 || b.u32(0x48) > 12 || b.u32(0x4c) < 1 || b.u32(0x4c) > 31)
        return failed(Problem::BadValues, Layout::StatusFirstFix);
    GpsFix fix;
    fix.validity = *statusOf(b.at(0x40));
    fix.utc_ms = utcMs(b.u32(0x44), b.u32(0x48), b.u32(0x4c), b.u32(0x50), b.u32(0x54), b.u32(0x58));
    fix.speed_mps = speedFromKnots(b.f32(0x64));
    fix.course_deg = course(b.f32(0x68));
    fix.altitude_m = finite(b.f32(0x6c));
    const bool ok =
        setPosition(fix, b.f32(0x60), b.at(0x41), b.f32(0x5c), b.at(0x42), PositionUnit::NmeaMinutes);
    return finish(Layout::StatusFirstFix, fix, ok, accelerationOf(b, 0x70, 1000));
}

NovatekGpsBlock slottedFix(const BlockBytes& b) {
    GpsFix fix;
    fix.validity = *statusOf(b.at(0x3c));
    fix.utc_ms = utcMs(b.u32(0x58), b.u32(0x5c), b.u32(0x60), b.u32(0x30), b.u32(0x34), b.u32(0x38));
    const double speed_kmh = b.f32(0x50);
    if (std::isfinite(speed_kmh) && speed_kmh >= 0)
        fix.speed_mps = speed_kmh * GpsFix::kMetresPerSecondPerKmh;
    // Firmware marked "x.xx" counts the course from the south and has no G-sensor values.
    const bool from_south = b.has(16, "x.xx");
    fix.course_deg = course(b.f32(0x54) + (from_south ? 180 : 0));
    const bool ok =
        setPosition(fix, b.f32(0x40), b.at(0x44), b.f32(0x48), b.at(0x4c), PositionUnit::NmeaMinutes);
    std::optional<AccelerationSample> acceleration;
    if (!from_south)
        acceleration = accelerationOf(b, 0x64, 1000);
    return finish(Layout::SlottedFix, fix, ok, acceleration);
}

// DoubleFix and DoubleFixTimeFirst are the same record, starting with the time of day at
// `at` (0x30 and 0x10).
NovatekGpsBlock doubleFix(const BlockBytes& b, qsizetype at, Layout layout) {
    GpsFix fix;
    fix.validity = *statusOf(b.at(at + 0x0c));
    fix.utc_ms = utcMs(b.u32(at + 0x40), b.u32(at + 0x44), b.u32(at + 0x48), b.u32(at), b.u32(at + 0x04),
                       b.u32(at + 0x08));
    fix.speed_mps = speedFromKnots(b.f64(at + 0x30));
    fix.course_deg = course(b.f64(at + 0x38));
    const bool ok = setPosition(fix, b.f64(at + 0x10), b.at(at + 0x18), b.f64(at + 0x20), b.at(at + 0x28),
                                PositionUnit::NmeaMinutes);
    return finish(layout, fix, ok, accelerationOf(b, at + 0x4c, 1000));
}

std::optional<double> number(const QByteArray& text) {
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<std::uint32_t> twoDigits(const QByteArray& text, qsizetype at) {
    if (text.size() < at + 2 || !std::isdigit(static_cast<unsigned char>(text[at])) ||
        !std::isdigit(static_cast<unsigned char>(text[at + 1])))
        return std::nullopt;
    return std::uint32_t((text[at] - '0') * 10 + (text[at + 1] - '0'));
}

NovatekGpsBlock nmeaText(const BlockBytes& b, QByteArrayView bytes) {
    GpsFix fix;
    fix.validity = FixValidity::NotValid;
    // "$GPRMC," or "$GNRMC,": the sentence ends at its checksum or the line's end.
    qsizetype at = bytes.indexOf(QByteArrayView("RMC,"));
    while (at >= 0 && (at < 3 || bytes[at - 3] != '$'))
        at = bytes.indexOf(QByteArrayView("RMC,"), at + 1);
    if (at < 0)
        return finish(Layout::NmeaText, fix, false, std::nullopt);
    qsizetype end = at;
    while (end < bytes.size() && bytes[end] != '*' && bytes[end] != '\r' && bytes[end] != '\n' &&
           bytes[end] != 0)
        ++end;
    const QList<QByteArray> fields = bytes.sliced(at + 4, end - at - 4).toByteArray().split(',');
    // time, status, latitude, N/S, longitude, E/W, speed (knots), course, date (ddmmyy)
    if (fields.size() < 9)
        return finish(Layout::NmeaText, fix, false, std::nullopt);
    const QByteArray& time = fields[0];
    const QByteArray& date = fields[8];
    const auto hour = twoDigits(time, 0), minute = twoDigits(time, 2);
    const auto day = twoDigits(date, 0), month = twoDigits(date, 2), year = twoDigits(date, 4);
    const auto second = number(time.mid(4));
    if (hour && minute && second && day && month && year)
        fix.utc_ms = utcMs(*year, *month, *day, *hour, *minute, *second);
    const auto latitude = number(fields[2]);
    const auto longitude = number(fields[4]);
    const char lat_ref = fields[3].size() == 1 ? fields[3][0] : char(0);
    const char lon_ref = fields[5].size() == 1 ? fields[5][0] : char(0);
    if (fields[1] != "A" || !latitude || !longitude || !statusAndHemispheres('A', lat_ref, lon_ref))
        return finish(Layout::NmeaText, fix, false, std::nullopt);
    fix.validity = FixValidity::Valid;
    if (const auto knots = number(fields[6]))
        fix.speed_mps = speedFromKnots(*knots);
    if (const auto degrees = number(fields[7]))
        fix.course_deg = course(*degrees);
    const bool ok = setPosition(fix, *latitude, lat_ref, *longitude, lon_ref, PositionUnit::NmeaMinutes);
    return finish(Layout::NmeaText, fix, ok, accelerationOf(b, 0x44, 256));
}

bool digits(const BlockBytes& b, qsizetype offset, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(b.at(offset + i))))
            return false;
    return true;
}

} // namespace

NovatekGpsBlock NovatekGpsBlock::decode(QByteArrayView bytes) {
    const BlockBytes b(bytes);
    if (!b.has(4, "free") || !b.has(8, "GPS "))
        return failed(Problem::NotFreeGps);
    if (isScrambled(b))
        return failed(Problem::Encrypted);
    if (b.size() >= 0x50 && digits(b, 0x34, 14))
        return nmeaText(b, bytes);
    if (b.size() >= 0x48 && b.zeros(37, 3) && statusAndHemispheres(b.at(0x28), b.at(0x29), b.at(0x2a)) &&
        b.at(0x2b) == 0) {
        // The layout's variants with the position as text are told by their two text fields,
        // never by the float position's bytes being printable.
        switch (textPosition(b)) {
        case TextField::Base64:
            return failed(Problem::Encrypted);
        case TextField::Decimal:
            return compactTextFix(b);
        case TextField::Other:
            break;
        }
        return compactFix(b);
    }
    if (b.size() >= 0x70 && statusOf(b.at(0x3c)) && b.zeros(0x3d, 3) && b.zeros(0x45, 3) &&
        b.zeros(0x4d, 3) && statusAndHemispheres(b.at(0x3c), b.at(0x44), b.at(0x4c)))
        return slottedFix(b);
    if (b.size() >= 0x7c && statusAndHemispheres(b.at(0x40), b.at(0x41), b.at(0x42)) && b.at(0x43) == 0)
        return statusFirstFix(b);
    if (b.size() >= 0x88 && b.zeros(0x3d, 3) && b.zeros(0x49, 3) && b.zeros(0x59, 3) &&
        statusAndHemispheres(b.at(0x3c), b.at(0x48), b.at(0x58)))
        return doubleFix(b, 0x30, Layout::DoubleFix);
    if (b.size() >= 0x68 && b.zeros(0x1d, 3) && b.zeros(0x29, 7) && b.zeros(0x39, 7) &&
        statusAndHemispheres(b.at(0x1c), b.at(0x28), b.at(0x38)))
        return doubleFix(b, 0x10, Layout::DoubleFixTimeFirst);
    if (b.size() >= 0x5c && statusAndHemispheres(b.at(0x48), b.at(0x49), b.at(0x4a)) && b.at(0x4b) == 0)
        return floatFix(b);
    // A block the camera wrote before its receiver had anything to say: only its time.
    if (b.size() >= 0x5c && b.zeros(0x10, b.size() - 0x10)) {
        NovatekGpsBlock empty;
        empty.fix.validity = FixValidity::NotValid;
        return empty;
    }
    return failed(Problem::Unknown);
}

} // namespace trevano
