#pragma once

#include "render/charts/BarChart.h"

#include <QImage>
#include <QRectF>
#include <QSize>

class QPainter;

namespace trevano {

// Draws a bar chart in the look of the viewer's chart windows: title, legend, value
// axis with grid lines, category labels, bars with their values above them. The chart
// is laid out once at the window's chart size and scaled as a whole, so a picture of
// any size reads like the window's chart.
class BarChartPainter {
public:
    static constexpr int kLayoutWidthPx = 368;
    static constexpr int kLayoutHeightPx = 276;

    // Draws into bounds (any unit), keeping the layout's proportions, centred.
    static void paint(QPainter& painter, const QRectF& bounds, const BarChart& chart);
    // The chart on white in a picture of size_px.
    static QImage picture(const BarChart& chart, const QSize& size_px);

    // Where the bars stand, in layout pixels: the value axis runs from the bottom edge
    // (axis.min) to the top edge (axis.max).
    static QRectF plotArea(const BarChart& chart);
    // The bar of one set in one category, in layout pixels.
    static QRectF barRect(const BarChart& chart, int set, int category);
};

} // namespace trevano
