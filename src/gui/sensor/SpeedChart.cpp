#include "gui/sensor/SpeedChart.h"

#include <QDateTimeAxis>
#include <QLegend>
#include <QValueAxis>

namespace trevano {

SpeedChart::SpeedChart(QWidget* parent)
    : SensorChartView(parent) {
    addCurve(QStringLiteral("Series4"), QStringLiteral("Speed"), Qt::red);
    setInteractive(false);
    setWindowForm(QStringLiteral("Speed"));
    chart()->legend()->setVisible(true);
    chart()->legend()->setAlignment(Qt::AlignRight);
    valueAxis()->setLabelFormat(QStringLiteral("%d"));
    valueAxis()->setTickType(QValueAxis::TicksDynamic);
    valueAxis()->setTickAnchor(0);
    setSpeedUnit(SpeedUnit::MilesPerHour);
}

void SpeedChart::setSpeedPoints(const QList<QPointF>& day_fraction_points) {
    points_mph_ = day_fraction_points;
    showPoints();
}

void SpeedChart::setSpeedUnit(SpeedUnit unit) {
    unit_ = unit;
    const bool mph = unit == SpeedUnit::MilesPerHour;
    valueAxis()->setRange(0, mph ? kAxisMaximumMph : kAxisMaximumKmh);
    // The unit, not "Mile", which reads as a distance.
    valueAxis()->setTitleText(SensorUnits::speedUnitText(unit));
    // Round speeds on the grid: 0, 20, ... 220 mph below the top of 230; 0, 50, ... 350 km/h.
    valueAxis()->setTickInterval(mph ? 20 : 50);
    showPoints();
}

void SpeedChart::showPoints() {
    QList<QPointF> shown;
    shown.reserve(points_mph_.size());
    for (const QPointF& point : points_mph_)
        shown.append(QPointF(point.x(), SensorUnits::speedInUnit(point.y(), unit_)));
    setCurvePoints(0, shown);
}

} // namespace trevano
