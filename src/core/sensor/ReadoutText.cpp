#include "core/sensor/ReadoutText.h"

#include "core/sensor/GpsInfo.h"
#include "core/telemetry/GpsFix.h"

#include <cmath>
#include <limits>

namespace trevano {

double ReadoutText::knotsFromMetresPerSecond(double speed_mps) {
    if (!std::isfinite(speed_mps))
        return speed_mps;
    return std::round(speed_mps / GpsFix::kMetresPerSecondPerKnot * 1e6) / 1e6;
}

std::optional<std::int32_t> ReadoutText::wholeSpeed(double speed_knots, SpeedUnit unit) {
    if (!std::isfinite(speed_knots) || speed_knots < 0)
        return std::nullopt;
    if (unit == SpeedUnit::MilesPerHour)
        return SensorUnits::mphFromKnots(speed_knots);
    // A product that is a whole number in decimals (250 knots: 463 km/h) may come out a
    // hair below it in binary, and knots read back from metres per second are rounded to a
    // millionth (5 m/s, 18 km/h, gives 9.719222 knots: 17.999999 km/h); a hundred-thousandth
    // of a kilometre per hour more keeps such a speed whole.
    const long double kmh = static_cast<long double>(speed_knots) * 1.852L;
    const long double truncated = std::trunc(kmh + 1e-5L);
    if (truncated > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(truncated);
}

QString ReadoutText::unitName(SpeedUnit unit) {
    return SensorUnits::speedUnitText(unit);
}

QString ReadoutText::speedText(double speed_knots, SpeedUnit unit) {
    const std::optional<std::int32_t> whole = wholeSpeed(speed_knots, unit);
    return whole ? QStringLiteral("%1 %2").arg(*whole).arg(unitName(unit)) : QString();
}

QString ReadoutText::speedNumberText(double speed_knots, SpeedUnit unit) {
    const std::optional<std::int32_t> whole = wholeSpeed(speed_knots, unit);
    return whole ? QString::number(*whole) : QString();
}

QString ReadoutText::coordinateText(double degrees, char hemisphere, DecimalCommaMode mode) {
    if (!std::isfinite(degrees))
        return QString();
    // The hemisphere letter carries the direction (the decoded value is negative for S and
    // W), so the digits are the magnitude: "122.338433-W", never "-122.338433-W". Without a
    // letter the sign is the only direction there is, and stays.
    const bool has_hemisphere = hemisphere != GpsInfo::kNoCharacter;
    QString text = QString::number(has_hemisphere ? std::abs(degrees) : degrees, 'f', 6);
    if (mode == DecimalCommaMode::Comma)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    text += QLatin1Char('-');
    if (has_hemisphere)
        text += QLatin1Char(hemisphere);
    return text;
}

QString ReadoutText::latitudeText(double latitude_deg, DecimalCommaMode mode) {
    return coordinateText(latitude_deg, latitude_deg < 0 ? 'S' : 'N', mode);
}

QString ReadoutText::longitudeText(double longitude_deg, DecimalCommaMode mode) {
    return coordinateText(longitude_deg, longitude_deg < 0 ? 'W' : 'E', mode);
}

} // namespace trevano
