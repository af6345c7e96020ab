#pragma once

#include "render/charts/ChartValueAxis.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace trevano {

// What a bar chart shows: categories along the bottom, one bar per set in each
// category, a value axis on the left, the title above and, when asked, a legend.
struct BarChart {
    struct Set {
        QString label;
        QColor colour;
        QList<double> values; // one per category
    };
    enum class Legend { Hidden, Top };

    QString title;
    QStringList categories;
    QList<Set> sets;
    ChartValueAxis axis;
    Legend legend = Legend::Hidden;
    // Significant digits of the value written above each bar.
    int value_digits = 6;
    // The share of each category's width the bars of all sets take together.
    double bar_width = 0.8;
};

} // namespace trevano
