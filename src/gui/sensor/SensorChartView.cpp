#include "gui/sensor/SensorChartView.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QFont>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QPaintEvent>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace trevano {

namespace {
// A chart with nothing but the origin still shows a sensible stretch of time.
constexpr double kMinimumSpanMs = 10000.0;
constexpr double kMsPerHour = 3600000.0;
// At most this many tick intervals on the time axis.
constexpr double kMaximumTickSteps = 12.0;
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
    // paintEvent covers every pixel it repaints with the chart's opaque picture: the
    // page behind the chart need not be painted first each time the cursor moves.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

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

    // Any change of the chart (curves, axes, size, style) redraws its picture.
    connect(scene(), &QGraphicsScene::changed, this, &SensorChartView::chartChanged);
}

SensorChartView::~SensorChartView() = default;

QLineSeries* SensorChartView::addCurve(const QString& object_name, const QString& title,
                                       const QColor& colour) {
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

void SensorChartView::setWindowForm(const QString& title) {
    chart()->setTitle(title);
    QFont title_font = chart()->titleFont();
    title_font.setBold(true);
    title_font.setPointSize(10);
    chart()->setTitleFont(title_font);
    chart()->setMargins(QMargins(8, 8, 8, 8));
    chart()->layout()->setContentsMargins(4, 4, 4, 4);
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
    // In ms from the recording's start.
    double first = 0;
    double last = 0;
    bool any = false;
    for (const QLineSeries* series : curves_) {
        if (series->count() == 0)
            continue;
        // Points are in time order: the ends are the first and last ones.
        const double begin = series->at(0).x() - static_cast<double>(origin_ms_);
        const double end = series->at(series->count() - 1).x() - static_cast<double>(origin_ms_);
        first = any ? std::min(first, begin) : begin;
        last = any ? std::max(last, end) : end;
        any = true;
    }
    // The date-time axis spaces its ticks evenly over the range, so the range is made a
    // whole number of round steps: every tick then falls on a round time.
    static constexpr double kStepsMs[] = {1000,  2000,   5000,   10000,  15000,   20000,  30000,
                                          60000, 120000, 300000, 600000, 1800000, 3600000};
    const double span = std::max(last - first, kMinimumSpanMs);
    double step = kStepsMs[std::size(kStepsMs) - 1];
    for (double candidate : kStepsMs) {
        if (span / candidate <= kMaximumTickSteps) {
            step = candidate;
            break;
        }
    }
    const double begin = std::floor(first / step) * step;
    const int steps = std::max(1, static_cast<int>(std::ceil((last - begin) / step)));
    // Minutes and seconds would start again at 00:00 after an hour: a chart of a longer
    // recording shows the hours too.
    const bool past_an_hour = begin + steps * step > kMsPerHour;
    time_axis_->setFormat(past_an_hour ? QStringLiteral("hh:mm:ss") : QStringLiteral("mm:ss"));
    time_axis_->setTickCount(steps + 1);
    time_axis_->setRange(
        QDateTime::fromMSecsSinceEpoch(origin_ms_ + static_cast<qint64>(begin)),
        QDateTime::fromMSecsSinceEpoch(origin_ms_ + static_cast<qint64>(begin + steps * step)));
}

std::optional<uint32_t> SensorChartView::cursorTimeMs() const {
    if (!cursor_set_)
        return std::nullopt;
    return static_cast<uint32_t>(std::llround(cursor_day_fraction_ * kMsPerDay));
}

void SensorChartView::setCursorTime(uint32_t time_ms) {
    const double day_fraction = time_ms / kMsPerDay;
    if (cursor_set_ && day_fraction == cursor_day_fraction_)
        return;
    cursor_day_fraction_ = day_fraction;
    cursor_set_ = true;
    // The cursor moves with every shown frame, a fraction of a pixel at a time: the
    // view repaints only when the line has moved by a pixel, and then only the strips
    // around the line's old and new places (the button over the chart and the page
    // behind it repaint with whatever the chart repaints).
    const qreal x = cursorX();
    const bool was_shown = requested_cursor_x_ >= 0;
    if (was_shown == (x >= 0) && (!was_shown || std::abs(x - requested_cursor_x_) < 1.0))
        return;
    const int height = viewport()->height();
    constexpr int kStripHalfWidth = 3; // the 1.5 px line, antialiased, and rounding
    if (was_shown)
        viewport()->update(int(std::floor(requested_cursor_x_)) - kStripHalfWidth, 0, 2 * kStripHalfWidth + 1,
                           height);
    if (x >= 0)
        viewport()->update(int(std::floor(x)) - kStripHalfWidth, 0, 2 * kStripHalfWidth + 1, height);
    requested_cursor_x_ = x;
}

bool SensorChartView::isCursorShown() const {
    return cursorX() >= 0;
}

qreal SensorChartView::cursorViewX() const {
    return cursorX();
}

qreal SensorChartView::cursorX() const {
    if (!cursor_set_ || curves_.isEmpty())
        return -1;
    const QRectF plot = chart()->plotArea();
    const QPointF at =
        chart()->mapToPosition(QPointF(chartX(cursor_day_fraction_), value_axis_->min()), curves_.first());
    if (plot.isEmpty() || at.x() < plot.left() || at.x() > plot.right())
        return -1;
    return mapFromScene(chart()->mapToScene(at)).x();
}

void SensorChartView::chartChanged() {
    chart_picture_valid_ = false;
    requested_cursor_x_ = cursorX();
    viewport()->update();
}

void SensorChartView::paintEvent(QPaintEvent* event) {
    const qreal ratio = viewport()->devicePixelRatioF();
    const QSize size = viewport()->size() * ratio;
    if (!chart_picture_valid_ || chart_picture_.size() != size) {
        chart_picture_ = QPixmap(size);
        chart_picture_.setDevicePixelRatio(ratio);
        chart_picture_.fill(backgroundBrush().color());
        QPainter picture(&chart_picture_);
        picture.setRenderHints(renderHints());
        render(&picture, QRectF(QPointF(0, 0), viewport()->size()), viewport()->rect());
        chart_picture_valid_ = true;
    }
    QPainter painter(viewport());
    painter.drawPixmap(
        event->rect().topLeft(), chart_picture_,
        QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio));
    const qreal x = cursorX();
    if (x >= 0) {
        const QRectF plot = mapFromScene(chart()->mapToScene(chart()->plotArea())).boundingRect();
        QPen pen(kCursorColour);
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
}

} // namespace trevano
