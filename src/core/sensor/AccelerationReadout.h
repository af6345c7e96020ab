#pragma once

#include "core/common/DecimalCommaMode.h"

#include <QString>

#include <cstdint>

namespace trevano {

// What the information panel shows for one axis of a G-sensor sample: the value as text
// and which of the axis's two direction pictures is lit.
class AccelerationReadout {
public:
    // The two pictures of an axis: Left stands for the negative direction (FRONT, LEFT,
    // UP), Right for the positive one (REAR, RIGHT, DOWN).
    enum class Indicator {
        Unchanged,   // exactly 0 g: the pictures keep what they showed
        BothHidden,  // below 0.7 g either way
        LeftOrange,  // -1.5 g < v <= -0.7 g
        LeftRed,     // v <= -1.5 g
        RightOrange, // 0.7 g <= v < 1.5 g
        RightRed,    // v >= 1.5 g
    };

    static constexpr double kOrangeThresholdG = 0.7;
    static constexpr double kRedThresholdG = 1.5;

    static double valueForCount(uint8_t count);
    static Indicator indicatorFor(double value_g);
    // Four decimals with the locale's decimal separator: "1.0079", "-0.4252", "0,0000".
    static QString text(double value_g, DecimalCommaMode mode);
};

} // namespace trevano
