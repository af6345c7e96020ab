#include "gui/sensor/GSensorChart.h"

#include <QCheckBox>
#include <QDateTimeAxis>
#include <QFont>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLineSeries>
#include <QResizeEvent>
#include <QValueAxis>

namespace trevano {

namespace {
const QColor kXColour(Qt::red);
const QColor kCompactYColour(0, 128, 64);
const QColor kEnlargedYColour(Qt::green);
const QColor kZColour(0, 128, 255);
// Value grid of the compact strip.
const QColor kCompactGridColour(255, 255, 128, 80);
} // namespace

GSensorChart::GSensorChart(QWidget* parent)
    : SensorChartView(parent) {
    addCurve(QStringLiteral("Series1"), QStringLiteral("X"), kXColour);
    addCurve(QStringLiteral("Series2"), QStringLiteral("Y"), kCompactYColour);
    addCurve(QStringLiteral("Series3"), QStringLiteral("Z"), kZColour);
    valueAxis()->setRange(kAxisMinimumG, kAxisMaximumG);
    setForm(Form::Compact);
}

void GSensorChart::setForm(Form form) {
    form_ = form;
    QChart* chart = this->chart();
    const bool enlarged = form == Form::Enlarged;
    setInteractive(false);

    QPen y_pen = curve(Y)->pen();
    y_pen.setColor(enlarged ? kEnlargedYColour : kCompactYColour);
    curve(Y)->setPen(y_pen);

    chart->legend()->setVisible(false);
    timeAxis()->setVisible(true);
    timeAxis()->setLabelsVisible(enlarged);
    timeAxis()->setLineVisible(enlarged);
    timeAxis()->setGridLineVisible(enlarged);
    valueAxis()->setLabelsVisible(enlarged);
    valueAxis()->setLineVisible(enlarged);
    valueAxis()->setGridLineVisible(true);
    if (enlarged) {
        setWindowForm(QStringLiteral("G-Sensor"));
        valueAxis()->setTitleText(QStringLiteral("G"));
        valueAxis()->setLabelFormat(QStringLiteral("%.1f"));
        valueAxis()->setTickCount(9);
        valueAxis()->setMinorTickCount(1);
        valueAxis()->setMinorGridLineVisible(true);
        QPen minor(QColor(0x2c, 0x32, 0x3a));
        minor.setStyle(Qt::DotLine);
        valueAxis()->setMinorGridLinePen(minor);
        valueAxis()->setGridLineColor(QColor(0x2c, 0x32, 0x3a));
        if (check_boxes_.isEmpty()) {
            for (int index = 0; index < curveCount(); ++index) {
                QLineSeries* series = curve(index);
                auto* box = new QCheckBox(series->name(), this);
                box->setObjectName(QStringLiteral("chk") + series->objectName());
                box->setChecked(true);
                box->setCursor(Qt::PointingHandCursor);
                box->setStyleSheet(
                    QStringLiteral("QCheckBox { color: %1; font-weight: bold; background: transparent; }")
                        .arg(series->pen().color().name()));
                connect(box, &QCheckBox::toggled, series, &QLineSeries::setVisible);
                check_boxes_.append(box);
            }
        }
        for (QCheckBox* box : check_boxes_)
            box->show();
        placeCheckBoxes();
    } else {
        chart->setTitle(QString());
        chart->setMargins(QMargins(0, 0, 0, 0));
        chart->layout()->setContentsMargins(0, 0, 0, 0);
        valueAxis()->setTitleText(QString());
        valueAxis()->setTickCount(5);
        valueAxis()->setMinorGridLineVisible(false);
        QPen grid(kCompactGridColour);
        grid.setStyle(Qt::DotLine);
        valueAxis()->setGridLinePen(grid);
        for (QCheckBox* box : check_boxes_)
            box->hide();
    }
}

void GSensorChart::setCurves(const SensorChartSeries& series) {
    setCurvePoints(X, series.x);
    setCurvePoints(Y, series.y);
    setCurvePoints(Z, series.z);
}

void GSensorChart::resizeEvent(QResizeEvent* event) {
    SensorChartView::resizeEvent(event);
    placeCheckBoxes();
}

void GSensorChart::placeCheckBoxes() {
    // A row of check boxes in the top right corner, where a legend would be.
    int right = width() - 16;
    for (auto it = check_boxes_.crbegin(); it != check_boxes_.crend(); ++it) {
        QCheckBox* box = *it;
        box->adjustSize();
        right -= box->width();
        box->move(right, 10);
        right -= 8;
    }
}

} // namespace trevano
