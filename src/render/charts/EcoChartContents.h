#pragma once

#include "core/reports/EcoReportFigures.h"
#include "render/charts/BarChart.h"

namespace trevano {

// The two bar charts of the ECO Drive Report: violations per axis with their total,
// and the average per axis beside the threshold ("Default Value"). The window's charts
// and the printed ones both show these.
class EcoChartContents {
public:
    static constexpr double kAverageAxisMaxG = 2.0;

    // Without files every bar is at 0 and the count axis runs to 10.
    static BarChart violations(const EcoReportFigures& figures);
    static BarChart averages(const EcoReportFigures& figures);
};

} // namespace trevano
