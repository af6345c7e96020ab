#pragma once

#include <QString>

namespace trevano {

// The value axis of a bar chart: its range, how many ticks it has (both ends included)
// and how the tick labels are written.
struct ChartValueAxis {
    enum class LabelStyle { Integer, OneDecimal };

    double min = 0;
    double max = 10;
    int tick_count = 5;
    LabelStyle label_style = LabelStyle::Integer;

    double tickValue(int tick) const {
        return tick_count < 2 ? min : min + (max - min) * tick / (tick_count - 1);
    }
    // Integer labels cut the fraction off (2.5 reads "2"), as the window's chart does.
    QString tickLabel(int tick) const;

    // A range from min to at least max whose ticks fall on round steps (1, 2 or 5 times
    // a power of ten), with about tick_count ticks.
    static ChartValueAxis nice(double min, double max, int tick_count, LabelStyle label_style);
};

} // namespace trevano
