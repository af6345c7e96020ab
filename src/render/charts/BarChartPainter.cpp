#include "render/charts/BarChartPainter.h"

#include "render/reports/ReportStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {

const QColor kLabelInk(0x40, 0x40, 0x44);
const QColor kGridLine(0xe2, 0xe2, 0xe2);

// The parts of the chart in pixels of the window's chart, placed where the window's
// chart places them, so the printed chart and the one on screen look alike.
constexpr double kWidth = BarChartPainter::kLayoutWidthPx;
constexpr double kHeight = BarChartPainter::kLayoutHeightPx;
constexpr double kMarginPx = 4;
constexpr int kTitlePx = 13;
constexpr int kLabelPx = 12;
constexpr double kTitleBandPx = 37.5;
constexpr double kLegendBandPx = 40;
constexpr double kCategoryBandPx = 30.5;
// Room at the right for the last category's label.
constexpr double kRightRoomPx = 10;
// Between the value axis's labels and the plot.
constexpr double kAxisLabelGapPx = 16;
constexpr double kValueLabelGapPx = 2;
constexpr double kLegendMarkerPx = 10;
constexpr double kLegendSpacingPx = 12;

QFont labelFont() {
    return ReportStyle::font(kLabelPx);
}

// A value the chart can stand: not a number counts as nothing, and a bar stays inside the axis.
double drawableValue(double value, const ChartValueAxis& axis) {
    if (!std::isfinite(value))
        return axis.min;
    return std::clamp(value, axis.min, axis.max);
}

double valueToY(double value, const ChartValueAxis& axis, const QRectF& plot) {
    const double span = axis.max - axis.min;
    if (!(span > 0))
        return plot.bottom();
    return plot.bottom() - (drawableValue(value, axis) - axis.min) / span * plot.height();
}

void paintTitle(QPainter& painter, const BarChart& chart) {
    painter.setPen(kLabelInk);
    painter.setFont(ReportStyle::font(kTitlePx));
    painter.drawText(QRectF(kMarginPx, kMarginPx, kWidth - 2 * kMarginPx, kTitleBandPx - kMarginPx),
                     Qt::AlignCenter, chart.title);
}

void paintLegend(QPainter& painter, const BarChart& chart) {
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    constexpr double kMarkerTextGap = 4;
    double total_width = 0;
    for (const BarChart::Set& set : chart.sets)
        total_width += kLegendMarkerPx + kMarkerTextGap + metrics.horizontalAdvance(set.label);
    total_width += kLegendSpacingPx * std::max<qsizetype>(0, chart.sets.size() - 1);
    const double centre_y = kTitleBandPx + kLegendBandPx / 2 - 7.5;
    double x = (kWidth - total_width) / 2;
    painter.setFont(font);
    for (const BarChart::Set& set : chart.sets) {
        const QRectF marker(x, centre_y - kLegendMarkerPx / 2, kLegendMarkerPx, kLegendMarkerPx);
        painter.setPen(QPen(set.colour.darker(130), 1));
        painter.setBrush(set.colour);
        painter.drawRect(marker);
        x = marker.right() + kMarkerTextGap;
        const double text_width = metrics.horizontalAdvance(set.label);
        painter.setPen(kLabelInk);
        painter.drawText(QRectF(x, centre_y - metrics.height() / 2, text_width + 1, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, set.label);
        x += text_width + kLegendSpacingPx;
    }
}

void paintAxes(QPainter& painter, const BarChart& chart, const QRectF& plot) {
    const QFontMetricsF metrics(labelFont());
    painter.setFont(labelFont());
    painter.setBrush(Qt::NoBrush);
    for (int tick = 0; tick < chart.axis.tick_count; ++tick) {
        const double y = valueToY(chart.axis.tickValue(tick), chart.axis, plot);
        painter.setPen(QPen(kGridLine, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(kLabelInk);
        painter.drawText(
            QRectF(0, y - metrics.height() / 2, plot.left() - kAxisLabelGapPx / 2, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, chart.axis.tickLabel(tick));
    }
    const qsizetype categories = chart.categories.size();
    if (categories == 0)
        return;
    const double category_width = plot.width() / double(categories);
    for (qsizetype i = 0; i <= categories; ++i) {
        const double x = plot.left() + i * category_width;
        painter.setPen(QPen(kGridLine, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    painter.setPen(kLabelInk);
    for (qsizetype i = 0; i < categories; ++i)
        painter.drawText(
            QRectF(plot.left() + i * category_width, plot.bottom() + 2, category_width, kCategoryBandPx - 8),
            Qt::AlignCenter, chart.categories[i]);
}

void paintBars(QPainter& painter, const BarChart& chart) {
    const QFontMetricsF metrics(labelFont());
    painter.setFont(labelFont());
    for (int set = 0; set < chart.sets.size(); ++set) {
        const BarChart::Set& bars = chart.sets[set];
        for (int category = 0; category < chart.categories.size(); ++category) {
            const QRectF bar = BarChartPainter::barRect(chart, set, category);
            if (bar.height() > 0) {
                painter.setPen(QPen(bars.colour.darker(130), 1));
                painter.setBrush(bars.colour);
                painter.drawRect(bar);
            }
            const double value = category < bars.values.size() ? bars.values[category] : 0.0;
            const QString text = QString::number(std::isfinite(value) ? value : 0.0, 'g', chart.value_digits);
            // The value above its bar, as wide as it needs to be.
            const double text_width = metrics.horizontalAdvance(text) + 2;
            painter.setPen(Qt::black);
            painter.drawText(QRectF(bar.center().x() - text_width / 2,
                                    bar.top() - kValueLabelGapPx - metrics.height(), text_width,
                                    metrics.height()),
                             Qt::AlignHCenter | Qt::AlignBottom, text);
        }
    }
}

} // namespace

QRectF BarChartPainter::plotArea(const BarChart& chart) {
    const QFontMetricsF metrics(labelFont());
    double widest_label = 0;
    for (int tick = 0; tick < chart.axis.tick_count; ++tick)
        widest_label = std::max(widest_label, metrics.horizontalAdvance(chart.axis.tickLabel(tick)));
    const double top = kTitleBandPx + (chart.legend == BarChart::Legend::Top ? kLegendBandPx : 0);
    const double left = kMarginPx + widest_label + kAxisLabelGapPx;
    const double bottom = kHeight - kMarginPx - kCategoryBandPx;
    return QRectF(QPointF(left, top), QPointF(kWidth - kMarginPx - kRightRoomPx, bottom));
}

QRectF BarChartPainter::barRect(const BarChart& chart, int set, int category) {
    const QRectF plot = plotArea(chart);
    const qsizetype categories = std::max<qsizetype>(1, chart.categories.size());
    const qsizetype sets = std::max<qsizetype>(1, chart.sets.size());
    const double category_width = plot.width() / double(categories);
    const double bar_width = category_width * chart.bar_width / double(sets);
    const double left =
        plot.left() + category * category_width + (category_width - bar_width * sets) / 2 + set * bar_width;
    double value = 0;
    if (set >= 0 && set < chart.sets.size() && category >= 0 && category < chart.sets[set].values.size())
        value = chart.sets[set].values[category];
    const double top = valueToY(value, chart.axis, plot);
    const double base = valueToY(chart.axis.min, chart.axis, plot);
    return QRectF(QPointF(left, top), QPointF(left + bar_width, base));
}

void BarChartPainter::paint(QPainter& painter, const QRectF& bounds, const BarChart& chart) {
    const double scale = std::min(bounds.width() / kWidth, bounds.height() / kHeight);
    if (!(scale > 0))
        return;
    painter.save();
    painter.translate(bounds.center().x() - kWidth * scale / 2, bounds.center().y() - kHeight * scale / 2);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF plot = plotArea(chart);
    paintTitle(painter, chart);
    if (chart.legend == BarChart::Legend::Top)
        paintLegend(painter, chart);
    paintAxes(painter, chart, plot);
    paintBars(painter, chart);
    painter.restore();
}

QImage BarChartPainter::picture(const BarChart& chart, const QSize& size_px) {
    QImage image(size_px, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(size_px)), chart);
    return image;
}

} // namespace trevano
