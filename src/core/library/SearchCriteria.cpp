#include "core/library/SearchCriteria.h"

#include <cmath>

namespace trevano {

std::optional<double> SearchCriteria::parseThreshold(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double SearchCriteria::speedThresholdMph(double typed, SpeedUnit unit) {
    return SensorUnits::mphFromSpeed(typed, unit);
}

} // namespace trevano
