#pragma once

#include "core/sensor/SensorUnits.h"
#include "gui/sensor/SensorChartView.h"

namespace trevano {

// The speed curve (Series4, "Speed") of the valid GPS fixes on a fixed axis of 0 to
// 230 miles per hour (370 km/h when speeds are shown in km/h); faster points lie above
// the axis. The axis is titled with the unit.
class SpeedChart : public SensorChartView {
    Q_OBJECT
public:
    explicit SpeedChart(QWidget* parent = nullptr);

    // Points of day fraction and speed in miles per hour, as the recording holds them.
    void setSpeedPoints(const QList<QPointF>& day_fraction_points);
    // Shows the curve and the axis in the unit: the points kept are redrawn in it.
    void setSpeedUnit(SpeedUnit unit);
    SpeedUnit speedUnit() const { return unit_; }

    static constexpr double kAxisMaximumMph = 230.0;
    static constexpr double kAxisMaximumKmh = 370.0;

private:
    void showPoints();

    SpeedUnit unit_ = SpeedUnit::MilesPerHour;
    QList<QPointF> points_mph_;
};

} // namespace trevano
