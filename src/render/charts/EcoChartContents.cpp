#include "render/charts/EcoChartContents.h"

#include <algorithm>

namespace trevano {

namespace {

const QStringList kAxes = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
constexpr int kTickCount = 5;

} // namespace

BarChart EcoChartContents::violations(const EcoReportFigures& figures) {
    BarChart chart;
    chart.title = QStringLiteral("Number of Violation");
    chart.categories = kAxes + QStringList{QStringLiteral("Total")};
    BarChart::Set set{QStringLiteral("Number of Violation"), QColor(0xd9, 0x53, 0x4f), {}};
    for (int axis = 0; axis < kEcoAxisCount; ++axis)
        set.values << double(figures.violation_total[axis]);
    set.values << double(figures.totalViolations());
    chart.sets << set;
    chart.bar_width = 0.6;
    if (figures.isEmpty()) {
        chart.axis = ChartValueAxis{0, 10, kTickCount, ChartValueAxis::LabelStyle::Integer};
    } else {
        // Room above the tallest bar for its value label.
        chart.axis = ChartValueAxis::nice(0, std::max<double>(10, double(figures.totalViolations()) * 1.15),
                                          kTickCount, ChartValueAxis::LabelStyle::Integer);
    }
    return chart;
}

BarChart EcoChartContents::averages(const EcoReportFigures& figures) {
    BarChart chart;
    chart.title = QStringLiteral("Average (g)");
    chart.categories = kAxes;
    BarChart::Set average{QStringLiteral("Average"), QColor(0x33, 0x7a, 0xb7), {}};
    BarChart::Set default_value{QStringLiteral("Default Value"), QColor(0xf0, 0xad, 0x4e), {}};
    for (int axis = 0; axis < kEcoAxisCount; ++axis) {
        average.values << figures.averageOverFiles(axis);
        default_value.values << figures.thresholds_g[axis];
    }
    chart.sets << average << default_value;
    chart.axis = ChartValueAxis{0, kAverageAxisMaxG, kTickCount, ChartValueAxis::LabelStyle::OneDecimal};
    chart.legend = BarChart::Legend::Top;
    chart.value_digits = 3;
    chart.bar_width = 0.8;
    return chart;
}

} // namespace trevano
