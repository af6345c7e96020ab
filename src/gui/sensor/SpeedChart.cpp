#include "gui/sensor/SpeedChart.h"

#include <QDateTimeAxis>
#include <QFont>
#include <QGraphicsLayout>
#include <QLegend>
#include <QValueAxis>

namespace trevano {

SpeedChart::SpeedChart(QWidget* parent)
    : SensorChartView(parent) {
    addCurve(QStringLiteral("Series4"), QStringLiteral("Speed"), Qt::red);
    setInteractive(false);
    QChart* chart = this->chart();
    chart->setTitle(QStringLiteral("Speed"));
    QFont title_font = chart->titleFont();
    title_font.setBold(true);
    title_font.setPointSize(10);
    chart->setTitleFont(title_font);
    chart->setMargins(QMargins(8, 8, 8, 8));
    chart->layout()->setContentsMargins(4, 4, 4, 4);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignRight);
    valueAxis()->setRange(0, kAxisMaximumMph);
    valueAxis()->setTitleText(QStringLiteral("Mile"));
    valueAxis()->setLabelFormat(QStringLiteral("%d"));
    valueAxis()->setTickCount(11);
    timeAxis()->setTickCount(11);
}

} // namespace trevano
