#pragma once

#include "core/reports/EcoReportFigures.h"

#include <QImage>
#include <QSize>

class QBarSet;
class QChartView;
class QValueAxis;

namespace trevano {

// The two bar charts of the ECO Drive Report: violations per axis with their total,
// and the average per axis beside the threshold ("Default Value"). Raster-drawn.
class EcoCharts {
public:
    static constexpr double kAverageAxisMaxG = 2.0;

    EcoCharts(QChartView& chart1, QChartView& chart2);

    // Every bar at 0.
    void reset();
    void show(const EcoReportFigures& figures);

    // A chart drawn on white into a picture of the given size, scaled as a whole (not laid
    // out again, so the picture looks like the window's chart) with its aspect ratio kept.
    static QImage picture(QChartView& view, const QSize& size_px);

private:
    QValueAxis* count_axis_ = nullptr;
    QBarSet* violations_ = nullptr;
    QBarSet* average_ = nullptr;
    QBarSet* default_value_ = nullptr;
};

} // namespace trevano
