#pragma once

#include "core/sensor/SensorUnits.h"
#include "gui/sensor/SensorChartView.h"

namespace trevano {

// The speed curve (Series4, "Speed") of the valid GPS fixes, in the unit speeds are shown
// in and with the numbers the speed read-out shows (ReadoutText). The value axis is titled
// with the unit and fitted to the curve: from 0 to a round number above the fastest point,
// its grid on round steps (1, 2 or 5 times a power of ten).
class SpeedChart : public SensorChartView {
    Q_OBJECT
public:
    explicit SpeedChart(QWidget* parent = nullptr);

    // Points of day fraction and speed in knots, as the fixes give it.
    void setSpeedPoints(const QList<QPointF>& day_fraction_knots_points);
    // Shows the curve and the axis in the unit: the points kept are redrawn in it.
    void setSpeedUnit(SpeedUnit unit);
    SpeedUnit speedUnit() const { return unit_; }

    // The axis of a curve no faster than this (and of no curve): 0 to a little above it.
    static constexpr double kLeastAxisMaximumMph = 60.0;
    static constexpr double kLeastAxisMaximumKmh = 100.0;
    // Ticks the fitted axis aims at, both ends counted.
    static constexpr int kTickCount = 6;

private:
    void showPoints();

    SpeedUnit unit_ = SpeedUnit::MilesPerHour;
    QList<QPointF> points_knots_;
};

} // namespace trevano
