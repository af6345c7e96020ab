#include "core/sensor/AccelerationReadout.h"

#include "core/sensor/SensorUnits.h"

namespace trevano {

double AccelerationReadout::valueForCount(uint8_t count) {
    return SensorUnits::gFromCount(count);
}

AccelerationReadout::Indicator AccelerationReadout::indicatorFor(double value_g) {
    if (value_g > 0) {
        if (value_g < kOrangeThresholdG)
            return Indicator::BothHidden;
        return value_g < kRedThresholdG ? Indicator::RightOrange : Indicator::RightRed;
    }
    if (value_g < 0) {
        if (value_g > -kOrangeThresholdG)
            return Indicator::BothHidden;
        return value_g > -kRedThresholdG ? Indicator::LeftOrange : Indicator::LeftRed;
    }
    return Indicator::Unchanged;
}

QString AccelerationReadout::text(double value_g, DecimalCommaMode mode) {
    QString result = QString::number(value_g, 'f', 4);
    if (mode == DecimalCommaMode::Comma)
        result.replace(QLatin1Char('.'), QLatin1Char(','));
    return result;
}

} // namespace trevano
