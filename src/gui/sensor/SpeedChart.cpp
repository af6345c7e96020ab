#include "gui/sensor/SpeedChart.h"

#include "core/sensor/ReadoutText.h"
#include "render/charts/ChartValueAxis.h"

#include <QDateTimeAxis>
#include <QLegend>
#include <QValueAxis>

#include <algorithm>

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

void SpeedChart::setSpeedPoints(const QList<QPointF>& day_fraction_knots_points) {
    points_knots_ = day_fraction_knots_points;
    showPoints();
}

void SpeedChart::setSpeedUnit(SpeedUnit unit) {
    unit_ = unit;
    // The unit, not "Mile", which reads as a distance.
    valueAxis()->setTitleText(ReadoutText::unitName(unit));
    showPoints();
}

void SpeedChart::showPoints() {
    QList<QPointF> shown;
    shown.reserve(points_knots_.size());
    double fastest = 0;
    for (const QPointF& point : points_knots_) {
        // A speed that is not one has no place on the axis.
        if (const std::optional<std::int32_t> speed = ReadoutText::wholeSpeed(point.y(), unit_)) {
            shown.append(QPointF(point.x(), *speed));
            fastest = std::max(fastest, double(*speed));
        }
    }
    setCurvePoints(0, shown);
    // Room above the fastest point, so the curve does not run along the top; a slow or
    // empty curve still gets an axis of ordinary road speeds.
    const double least = unit_ == SpeedUnit::MilesPerHour ? kLeastAxisMaximumMph : kLeastAxisMaximumKmh;
    const ChartValueAxis axis = ChartValueAxis::nice(0, std::max(least, fastest * 1.05), kTickCount,
                                                     ChartValueAxis::LabelStyle::Integer);
    valueAxis()->setRange(axis.min, axis.max);
    valueAxis()->setTickInterval((axis.max - axis.min) / std::max(1, axis.tick_count - 1));
}

} // namespace trevano
