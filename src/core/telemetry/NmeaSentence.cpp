#include "core/telemetry/NmeaSentence.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace trevano {

namespace {

constexpr qint64 kMsPerDay = 24 * 3600 * 1000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<int> hexDigit(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return std::nullopt;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

// A plain decimal number as receivers write them: an optional sign, digits and at most one
// point. Exponents, "inf" and "nan" are not numbers here.
std::optional<double> decimal(QByteArrayView text, bool allow_sign) {
    qsizetype i = 0;
    if (allow_sign && i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    int digits = 0;
    bool point = false;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (isDigit(text[j]))
            ++digits;
        else if (text[j] == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    // from_chars takes no leading '+'.
    const char* begin = text.data() + (i > 0 && text[0] == '+' ? 1 : 0);
    double value = 0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// hhmmss with optional fractions of a second, to the millisecond.
std::optional<std::uint32_t> timeOfDayMs(QByteArrayView text) {
    if (text.size() < 6)
        return std::nullopt;
    for (int i = 0; i < 6; ++i)
        if (!isDigit(text[i]))
            return std::nullopt;
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[2] - '0') * 10 + (text[3] - '0');
    const int seconds = (text[4] - '0') * 10 + (text[5] - '0');
    // 60 seconds: a leap second, kept as the last moment of its minute.
    if (hours > 23 || minutes > 59 || seconds > 60)
        return std::nullopt;
    int ms = 0;
    if (text.size() > 6) {
        if (text[6] != '.')
            return std::nullopt;
        int scale = 100;
        for (qsizetype i = 7; i < text.size(); ++i) {
            if (!isDigit(text[i]))
                return std::nullopt;
            ms += (text[i] - '0') * scale;
            scale /= 10;
        }
    }
    if (seconds == 60)
        ms = 999;
    return std::uint32_t(((hours * 60 + minutes) * 60 + std::min(seconds, 59)) * 1000 + ms);
}

std::optional<QDate> dayMonthYear(QByteArrayView text) {
    if (text.size() != 6)
        return std::nullopt;
    for (char c : text)
        if (!isDigit(c))
            return std::nullopt;
    const int day = (text[0] - '0') * 10 + (text[1] - '0');
    const int month = (text[2] - '0') * 10 + (text[3] - '0');
    const int year = (text[4] - '0') * 10 + (text[5] - '0');
    const QDate date(year + (year >= NmeaSentence::kFirstTwoDigitYearOf1900s ? 1900 : 2000), month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// ddmm.mmmm (latitude) or dddmm.mmmm (longitude) and its hemisphere letter.
std::optional<double> coordinate(QByteArrayView value, QByteArrayView hemisphere, char positive,
                                 char negative, double limit_deg) {
    if (hemisphere.size() != 1 || (hemisphere[0] != positive && hemisphere[0] != negative))
        return std::nullopt;
    const std::optional<double> number = decimal(value, false);
    if (!number)
        return std::nullopt;
    const double degrees = std::floor(*number / 100);
    const double minutes = *number - degrees * 100;
    if (minutes >= 60)
        return std::nullopt;
    const double result = degrees + minutes / 60;
    if (result > limit_deg)
        return std::nullopt;
    return hemisphere[0] == positive ? result : -result;
}

std::vector<QByteArrayView> split(QByteArrayView body) {
    std::vector<QByteArrayView> fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= body.size(); ++i) {
        if (i == body.size() || body[i] == ',') {
            fields.push_back(body.sliced(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// The body between '$' and '*' (or the end), checked against the checksum when there is
// one: the XOR of its bytes as two hexadecimal digits. Empty when the check fails.
std::optional<QByteArrayView> checkedBody(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    if (text.isEmpty() || text.front() != '$')
        return std::nullopt;
    text = text.sliced(1);
    const qsizetype star = text.indexOf('*');
    if (star < 0)
        return text;
    const QByteArrayView body = text.first(star);
    const QByteArrayView sum = text.sliced(star + 1);
    if (sum.size() != 2)
        return std::nullopt;
    const auto high = hexDigit(sum[0]);
    const auto low = hexDigit(sum[1]);
    if (!high || !low)
        return std::nullopt;
    std::uint8_t computed = 0;
    for (char c : body)
        computed ^= std::uint8_t(c);
    if (computed != std::uint8_t(*high * 16 + *low))
        return std::nullopt;
    return body;
}

QByteArrayView field(const std::vector<QByteArrayView>& fields, std::size_t index) {
    return index < fields.size() ? fields[index] : QByteArrayView();
}

void readPosition(NmeaSentence& sentence, const std::vector<QByteArrayView>& fields, std::size_t first) {
    const auto latitude = coordinate(field(fields, first), field(fields, first + 1), 'N', 'S', 90);
    const auto longitude = coordinate(field(fields, first + 2), field(fields, first + 3), 'E', 'W', 180);
    if (latitude && longitude) {
        sentence.latitude_deg = latitude;
        sentence.longitude_deg = longitude;
    }
}

// Fields after the address: time, status, latitude, N/S, longitude, E/W, speed (knots),
// course, date, magnetic variation, E/W, mode (NMEA 2.3 on).
void readRmc(NmeaSentence& s, const std::vector<QByteArrayView>& fields) {
    s.time_of_day_ms = timeOfDayMs(field(fields, 0));
    readPosition(s, fields, 2);
    if (const auto knots = decimal(field(fields, 6), false))
        s.speed_mps = *knots * GpsFix::kMetresPerSecondPerKnot;
    if (const auto course = decimal(field(fields, 7), false); course && *course <= 360)
        s.course_deg = course;
    s.date = dayMonthYear(field(fields, 8));
    // A receiver without a fix says 'V'; from NMEA 2.3 on the mode says 'N' as well.
    const QByteArrayView status = field(fields, 1);
    const QByteArrayView mode = field(fields, 11);
    const bool not_valid = (!status.isEmpty() && status != "A") || mode == "N";
    s.validity = not_valid ? FixValidity::NotValid : FixValidity::Valid;
}

// Fields after the address: time, latitude, N/S, longitude, E/W, fix quality, satellites,
// horizontal dilution, altitude, its unit 'M', geoid separation, ...
void readGga(NmeaSentence& s, const std::vector<QByteArrayView>& fields) {
    s.time_of_day_ms = timeOfDayMs(field(fields, 0));
    readPosition(s, fields, 1);
    const QByteArrayView quality = field(fields, 5);
    if (quality.size() == 1 && isDigit(quality[0]))
        s.fix_quality = quality[0] - '0';
    const QByteArrayView unit = field(fields, 9);
    if (unit.isEmpty() || unit == "M")
        s.altitude_m = decimal(field(fields, 8), true);
    s.validity = s.fix_quality == 0 ? FixValidity::NotValid : FixValidity::Valid;
}

} // namespace

std::optional<std::uint32_t> NmeaSentence::parseTimeOfDayMs(QByteArrayView text) {
    return timeOfDayMs(text);
}

std::optional<QDate> NmeaSentence::parseDate(QByteArrayView text) {
    return dayMonthYear(text);
}

std::optional<double> NmeaSentence::parseLatitude(QByteArrayView value, QByteArrayView hemisphere) {
    return coordinate(value, hemisphere, 'N', 'S', 90);
}

std::optional<double> NmeaSentence::parseLongitude(QByteArrayView value, QByteArrayView hemisphere) {
    return coordinate(value, hemisphere, 'E', 'W', 180);
}

std::optional<double> NmeaSentence::parseDecimal(QByteArrayView text) {
    return decimal(text, true);
}

std::optional<qint64> NmeaSentence::utcMs() const {
    if (!date || !time_of_day_ms)
        return std::nullopt;
    return QDate(1970, 1, 1).daysTo(*date) * kMsPerDay + *time_of_day_ms;
}

bool NmeaSentence::looksLikeFixSentence(QByteArrayView text) {
    return text.size() >= 6 && text[0] == '$' && (text.sliced(3, 3) == "RMC" || text.sliced(3, 3) == "GGA");
}

std::optional<NmeaSentence> NmeaSentence::parse(QByteArrayView text) {
    const std::optional<QByteArrayView> body = checkedBody(text);
    if (!body)
        return std::nullopt;
    // The address: a two-letter talker (GP, GN, GL, GA, BD, ...) and the sentence type.
    const qsizetype comma = body->indexOf(',');
    const QByteArrayView address = comma < 0 ? *body : body->first(comma);
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (address.size() != 5 || !upper(address[0]) || !upper(address[1]))
        return std::nullopt;
    NmeaSentence sentence;
    if (address.sliced(2) == "RMC")
        sentence.type = NmeaSentenceType::Rmc;
    else if (address.sliced(2) == "GGA")
        sentence.type = NmeaSentenceType::Gga;
    else
        return std::nullopt;
    const std::vector<QByteArrayView> fields =
        comma < 0 ? std::vector<QByteArrayView>() : split(body->sliced(comma + 1));
    if (sentence.type == NmeaSentenceType::Rmc)
        readRmc(sentence, fields);
    else
        readGga(sentence, fields);
    // A fix without a position is of no use however the receiver flagged it.
    if (!sentence.hasPosition())
        sentence.validity = FixValidity::NotValid;
    return sentence;
}

} // namespace trevano
