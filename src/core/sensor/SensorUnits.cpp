#include "core/sensor/SensorUnits.h"

#include "core/sensor/SensorSampleFormat.h"

#include <cmath>
#include <limits>

namespace trevano {

double SensorUnits::gFromCount(std::uint8_t count) {
    if (count == SensorSampleFormat::kZeroGCount)
        return 0.0;
    return (static_cast<int>(count) - SensorSampleFormat::kZeroGCount) / SensorSampleFormat::kCountsPerG;
}

std::optional<std::int32_t> SensorUnits::mphFromKnots(double knots) {
    // Extended precision, as the recorder's reference figures were computed: 10 knots give
    // 11 and 1000 knots exactly 1151.
    const long double mph = static_cast<long double>(knots) * 1.151L;
    if (!std::isfinite(mph))
        return std::nullopt;
    const long double truncated = std::trunc(mph);
    if (truncated < std::numeric_limits<std::int32_t>::min() ||
        truncated > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(truncated);
}

double SensorUnits::signedDegrees(double degrees, double minutes, char hemisphere, char positive_hemisphere) {
    const double value = degrees + minutes / 60.0;
    return hemisphere == positive_hemisphere ? value : -value;
}

double SensorUnits::mphFromSpeed(double speed, SpeedUnit unit) {
    return unit == SpeedUnit::MilesPerHour ? speed : speed / kKilometresPerMile;
}

QString SensorUnits::speedUnitText(SpeedUnit unit) {
    return unit == SpeedUnit::MilesPerHour ? QStringLiteral("mph") : QStringLiteral("km/h");
}

} // namespace trevano
