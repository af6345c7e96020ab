#include "gui/sensor/SensorChartView.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>

namespace trevano {

namespace {
// A chart with nothing but the origin still shows a sensible stretch of time.
constexpr double kMinimumSpanMs = 10000.0;
const QColor kChartBackground(0x12, 0x15, 0x1a);
const QColor kPlotBackground(0x0b, 0x0d, 0x10);
const QColor kLabelColour(0xa9, 0xb3, 0xbe);
const QColor kAxisLineColour(0x3a, 0x42, 0x4c);
const QColor kCursorColour(0x2f, 0xa8, 0xff);
} // namespace

SensorChartView::SensorChartView(QWidget* parent)
    : QChartView(parent)
    , origin_ms_(QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch()) {
    // Raster drawing only: OpenGL charts do not work on every display (or offscreen).
    setRenderHint(QPainter::Antialiasing, true);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(kChartBackground);

    QChart* chart = this->chart();
    chart->setBackgroundBrush(kChartBackground);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundBrush(kPlotBackground);
    chart->setPlotAreaBackgroundVisible(true);
    chart->setTitleBrush(QColor(0xe6, 0xed, 0xf3));
    chart->legend()->setLabelColor(kLabelColour);
    chart->setAnimationOptions(QChart::NoAnimation);

    time_axis_ = new QDateTimeAxis(this);
    time_axis_->setFormat(QStringLiteral("mm:ss"));
    time_axis_->setLabelsBrush(kLabelColour);
    time_axis_->setLinePenColor(kAxisLineColour);
    time_axis_->setGridLineColor(QColor(0x24, 0x29, 0x30));
    time_axis_->setTitleBrush(kLabelColour);
    value_axis_ = new QValueAxis(this);
    value_axis_->setLabelsBrush(kLabelColour);
    value_axis_->setLinePenColor(kAxisLineColour);
    value_axis_->setGridLineColor(QColor(0x24, 0x29, 0x30));
    value_axis_->setTitleBrush(kLabelColour);
    chart->addAxis(time_axis_, Qt::AlignBottom);
    chart->addAxis(value_axis_, Qt::AlignLeft);
    time_axis_->setRange(QDateTime::fromMSecsSinceEpoch(origin_ms_),
                         QDateTime::fromMSecsSinceEpoch(origin_ms_ + static_cast<qint64>(kMinimumSpanMs)));

    cursor_ = new QGraphicsLineItem(chart);
    QPen cursor_pen(kCursorColour);
    cursor_pen.setWidthF(1.5);
    cursor_->setPen(cursor_pen);
    cursor_->setZValue(100);
    cursor_->hide();
    // Queued: the chart maps values to positions only after it has finished its layout.
    connect(chart, &QChart::plotAreaChanged, this, &SensorChartView::placeCursor, Qt::QueuedConnection);
    connect(time_axis_, &QDateTimeAxis::rangeChanged, this, &SensorChartView::placeCursor, Qt::QueuedConnection);
    connect(value_axis_, &QValueAxis::rangeChanged, this, &SensorChartView::placeCursor, Qt::QueuedConnection);
}

SensorChartView::~SensorChartView() = default;

QLineSeries* SensorChartView::addCurve(const QString& object_name, const QString& title, const QColor& colour) {
    auto* series = new QLineSeries(this);
    series->setObjectName(object_name);
    series->setName(title);
    QPen pen(colour);
    pen.setWidthF(1.2);
    series->setPen(pen);
    series->setPointsVisible(false);
    chart()->addSeries(series);
    series->attachAxis(time_axis_);
    series->attachAxis(value_axis_);
    curves_.append(series);
    return series;
}

qreal SensorChartView::chartX(double day_fraction) const {
    return static_cast<qreal>(origin_ms_) + day_fraction * kMsPerDay;
}

QList<QPointF> SensorChartView::curvePoints(int index) const {
    QList<QPointF> points = curves_.at(index)->points();
    for (QPointF& point : points)
        point.setX((point.x() - static_cast<qreal>(origin_ms_)) / kMsPerDay);
    return points;
}

void SensorChartView::setCurvePoints(int index, const QList<QPointF>& day_fraction_points) {
    QList<QPointF> points;
    points.reserve(day_fraction_points.size());
    for (const QPointF& point : day_fraction_points)
        points.append(QPointF(chartX(point.x()), point.y()));
    // One replace per curve: the chart redraws once instead of once per point.
    curves_.at(index)->replace(points);
    fitTimeAxis();
}

void SensorChartView::clearCurves() {
    for (QLineSeries* series : curves_)
        series->clear();
    fitTimeAxis();
}

void SensorChartView::fitTimeAxis() {
    qreal first = chartX(0);
    qreal last = first;
    bool any = false;
    for (const QLineSeries* series : curves_) {
        if (series->count() == 0)
            continue;
        // Points are in time order: the ends are the first and last ones.
        const qreal begin = series->at(0).x();
        const qreal end = series->at(series->count() - 1).x();
        first = any ? std::min(first, begin) : begin;
        last = any ? std::max(last, end) : end;
        any = true;
    }
    if (last - first < kMinimumSpanMs)
        last = first + kMinimumSpanMs;
    time_axis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(first)),
                         QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(last)));
}

void SensorChartView::setCursorTime(uint32_t time_ms) {
    cursor_day_fraction_ = time_ms / kMsPerDay;
    cursor_set_ = true;
    placeCursor();
}

bool SensorChartView::isCursorShown() const {
    return cursor_->isVisible();
}

qreal SensorChartView::cursorViewX() const {
    return mapFromScene(cursor_->mapToScene(cursor_->line().p1())).x();
}

void SensorChartView::placeCursor() {
    if (!cursor_set_ || curves_.isEmpty())
        return;
    const QRectF plot = chart()->plotArea();
    const qreal x_value = chartX(cursor_day_fraction_);
    const qreal x = chart()->mapToPosition(QPointF(x_value, value_axis_->min()), curves_.first()).x();
    if (x < plot.left() || x > plot.right()) {
        cursor_->hide();
        return;
    }
    cursor_->setLine(x, plot.top(), x, plot.bottom());
    cursor_->show();
}

} // namespace trevano
