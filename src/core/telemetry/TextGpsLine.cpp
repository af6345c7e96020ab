#include "core/telemetry/TextGpsLine.h"

#include "core/telemetry/AccelerationSample.h"
#include "core/telemetry/NmeaSentence.h"

#include <vector>

namespace trevano {

namespace {

std::vector<QByteArrayView> fieldsOf(QByteArrayView text) {
    std::vector<QByteArrayView> fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',') {
            fields.push_back(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

} // namespace

GpsFix TextGpsLine::fix(std::uint32_t time_ms) const {
    GpsFix fix;
    fix.time_ms = time_ms;
    fix.utc_ms = utc_ms;
    fix.validity = validity;
    if (fix.isValid()) {
        fix.latitude_deg = latitude_deg;
        fix.longitude_deg = longitude_deg;
        fix.speed_mps = speed_mps;
        fix.altitude_m = altitude_m;
    }
    return fix;
}

std::optional<TextGpsLine> TextGpsLine::parse(QByteArrayView text) {
    text = text.trimmed();
    if (text.endsWith(';'))
        text.chop(1);
    const std::vector<QByteArrayView> fields = fieldsOf(text);
    if (fields.size() < 7 || (fields[0] != "A" && fields[0] != "V"))
        return std::nullopt;
    const auto date = NmeaSentence::parseDate(fields[1]);
    const auto time = NmeaSentence::parseTimeOfDayMs(fields[2]);
    if (!date || !time)
        return std::nullopt;
    TextGpsLine line;
    NmeaSentence dated;
    dated.date = date;
    dated.time_of_day_ms = time;
    line.utc_ms = dated.utcMs();
    const auto latitude = NmeaSentence::parseLatitude(fields[3], fields[4]);
    const auto longitude = NmeaSentence::parseLongitude(fields[5], fields[6]);
    if (fields[0] == "A") {
        // A line that says it has a fix but whose position does not read is not this line.
        if (!latitude || !longitude)
            return std::nullopt;
        line.validity = FixValidity::Valid;
        line.latitude_deg = *latitude;
        line.longitude_deg = *longitude;
    }
    if (fields.size() > 7)
        if (const auto kmh = NmeaSentence::parseDecimal(fields[7]); kmh && *kmh >= 0)
            line.speed_mps = *kmh * GpsFix::kMetresPerSecondPerKmh;
    if (fields.size() > 8 && fields[8].endsWith('M'))
        line.altitude_m = NmeaSentence::parseDecimal(fields[8].chopped(1));
    if (fields.size() > 11) {
        const auto x = NmeaSentence::parseDecimal(fields[9]);
        const auto y = NmeaSentence::parseDecimal(fields[10]);
        const auto z = NmeaSentence::parseDecimal(fields[11]);
        if (x && y && z) {
            constexpr double k = AccelerationSample::kMetresPerSecondSquaredPerG;
            line.acceleration_g = std::array<double, 3>{*x / k, *y / k, *z / k};
        }
    }
    return line;
}

} // namespace trevano
