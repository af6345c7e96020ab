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
    valueAxis()->setRange(0, kAxisMaximumMph);
    valueAxis()->setTitleText(QStringLiteral("Mile"));
    valueAxis()->setLabelFormat(QStringLiteral("%d"));
    // Round speeds on the grid: 0, 20, ... 220 below the top of 230.
    valueAxis()->setTickType(QValueAxis::TicksDynamic);
    valueAxis()->setTickAnchor(0);
    valueAxis()->setTickInterval(20);
}

} // namespace trevano
