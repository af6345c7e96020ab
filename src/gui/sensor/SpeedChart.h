#pragma once

#include "gui/sensor/SensorChartView.h"

namespace trevano {

// The speed curve (Series4, "Speed") of the valid GPS fixes on a fixed axis of 0 to
// 230 miles per hour; faster points lie above the axis.
class SpeedChart : public SensorChartView {
    Q_OBJECT
public:
    explicit SpeedChart(QWidget* parent = nullptr);

    void setSpeedPoints(const QList<QPointF>& day_fraction_points) { setCurvePoints(0, day_fraction_points); }

    static constexpr double kAxisMaximumMph = 230.0;
};

} // namespace trevano
