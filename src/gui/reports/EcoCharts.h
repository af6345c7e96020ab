#pragma once

#include "core/reports/EcoReportFigures.h"

class QBarSet;
class QChartView;
class QValueAxis;

namespace trevano {

// The window's two interactive ECO Drive Report charts (violations per axis with their
// total; the average per axis beside the threshold). They show the same contents as
// the printed charts (EcoChartContents); the printed ones are drawn by BarChartPainter.
class EcoCharts {
public:
    EcoCharts(QChartView& chart1, QChartView& chart2);

    // Every bar at 0.
    void reset();
    void show(const EcoReportFigures& figures);

private:
    QValueAxis* count_axis_ = nullptr;
    QBarSet* violations_ = nullptr;
    QBarSet* average_ = nullptr;
    QBarSet* default_value_ = nullptr;
};

} // namespace trevano
