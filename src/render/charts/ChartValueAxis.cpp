#include "render/charts/ChartValueAxis.h"

#include <cmath>
#include <cstdint>

namespace trevano {

namespace {

// A round number near x: 1, 2 or 5 times a power of ten; at least x when rounding up.
double roundNumber(double x, bool round_up) {
    const double power = std::pow(10.0, std::floor(std::log10(x)));
    const double fraction = x / power;
    double round = 10;
    if (round_up) {
        if (fraction <= 1.0)
            round = 1;
        else if (fraction <= 2.0)
            round = 2;
        else if (fraction <= 5.0)
            round = 5;
    } else {
        if (fraction < 1.5)
            round = 1;
        else if (fraction < 3.0)
            round = 2;
        else if (fraction < 7.0)
            round = 5;
    }
    return round * power;
}

} // namespace

QString ChartValueAxis::tickLabel(int tick) const {
    const double value = tickValue(tick);
    if (label_style == LabelStyle::Integer)
        return QString::number(std::int64_t(value));
    return QString::number(value, 'f', 1);
}

ChartValueAxis ChartValueAxis::nice(double min, double max, int tick_count, LabelStyle label_style) {
    ChartValueAxis axis;
    axis.label_style = label_style;
    if (!(max > min) || tick_count < 2) {
        axis.min = min;
        axis.max = min + 1;
        axis.tick_count = 2;
        return axis;
    }
    const double range = roundNumber(max - min, true);
    const double step = roundNumber(range / (tick_count - 1), false);
    const double first = std::floor(min / step);
    const double last = std::ceil(max / step);
    axis.min = first * step;
    axis.max = last * step;
    axis.tick_count = int(last - first) + 1;
    return axis;
}

} // namespace trevano
