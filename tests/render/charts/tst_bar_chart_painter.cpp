#include "render/charts/BarChartPainter.h"
#include "render/charts/ChartValueAxis.h"
#include "render/charts/EcoChartContents.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace trevano;

namespace {

const QColor kBarColour(0x20, 0x60, 0xc0);

// One set of two bars: the measured one and one as tall as the axis, for reference.
BarChart twoBars(double value, double axis_max) {
    BarChart chart;
    chart.title = QStringLiteral("Test");
    chart.categories = {QStringLiteral("A"), QStringLiteral("B")};
    chart.sets << BarChart::Set{QStringLiteral("Bars"), kBarColour, {value, axis_max}};
    chart.axis = ChartValueAxis{0, axis_max, 5, ChartValueAxis::LabelStyle::OneDecimal};
    return chart;
}

// Blue well above red: the bar's fill or its (darker) border, not the grey grid, the
// white ground or the black value labels.
bool isBar(QRgb pixel) {
    return qBlue(pixel) > qRed(pixel) + 60;
}

// Height in pixels of the bar run ending at the plot's bottom, in column x.
int barHeight(const QImage& picture, int x, int bottom) {
    int y = bottom;
    while (y >= 0 && !isBar(picture.pixel(x, y)))
        --y; // the border's last row may blend with the axis
    if (bottom - y > 2)
        return 0;
    int top = y;
    while (top > 0 && isBar(picture.pixel(x, top - 1)))
        --top;
    return y - top + 1;
}

} // namespace

class TestBarChartPainter : public QObject {
    Q_OBJECT

private slots:
    void barHeightFollowsTheValue_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("axis_max");
        QTest::addColumn<double>("expected_share");
        QTest::addColumn<int>("scale");
        QTest::newRow("half") << 5.0 << 10.0 << 0.5 << 1;
        QTest::newRow("quarter") << 2.5 << 10.0 << 0.25 << 1;
        QTest::newRow("full") << 10.0 << 10.0 << 1.0 << 1;
        QTest::newRow("violations") << 150.0 << 400.0 << 0.375 << 1;
        QTest::newRow("average in g") << 0.7 << 2.0 << 0.35 << 1;
        QTest::newRow("page resolution") << 0.7 << 2.0 << 0.35 << 3;
        QTest::newRow("zero") << 0.0 << 10.0 << 0.0 << 1;
        QTest::newRow("above the axis stays inside") << 15.0 << 10.0 << 1.0 << 1;
        QTest::newRow("negative draws nothing") << -3.0 << 10.0 << 0.0 << 1;
        QTest::newRow("not a number draws nothing")
            << std::numeric_limits<double>::quiet_NaN() << 10.0 << 0.0 << 1;
    }
    void barHeightFollowsTheValue() {
        QFETCH(double, value);
        QFETCH(double, axis_max);
        QFETCH(double, expected_share);
        QFETCH(int, scale);
        const BarChart chart = twoBars(value, axis_max);
        const QSize size(BarChartPainter::kLayoutWidthPx * scale, BarChartPainter::kLayoutHeightPx * scale);
        const QImage picture = BarChartPainter::picture(chart, size);
        QCOMPARE(picture.size(), size);

        const QRectF plot = BarChartPainter::plotArea(chart);
        const int bottom = int(std::floor(plot.bottom() * scale));
        const int measured_x = int(BarChartPainter::barRect(chart, 0, 0).center().x() * scale);
        const int reference_x = int(BarChartPainter::barRect(chart, 0, 1).center().x() * scale);
        const int measured = barHeight(picture, measured_x, bottom);
        const int reference = barHeight(picture, reference_x, bottom);

        // The full bar spans the plot, and the measured one is its share of it.
        QVERIFY2(std::abs(reference - plot.height() * scale) <= 2 * scale,
                 qPrintable(
                     QStringLiteral("full bar %1 px, plot %2 px").arg(reference).arg(plot.height() * scale)));
        const double expected = expected_share * reference;
        QVERIFY2(std::abs(measured - expected) <= 2 * scale,
                 qPrintable(QStringLiteral("bar %1 px, expected %2 px").arg(measured).arg(expected)));
    }

    void barsOfASetSitSideBySide() {
        BarChart chart = EcoChartContents::averages(EcoReportFigures());
        const QRectF average = BarChartPainter::barRect(chart, 0, 1);
        const QRectF default_value = BarChartPainter::barRect(chart, 1, 1);
        QCOMPARE(average.right(), default_value.left());
        QCOMPARE(average.width(), default_value.width());
        const QRectF plot = BarChartPainter::plotArea(chart);
        // Centred in the category, together as wide as the bar width asks.
        const double category_width = plot.width() / 3;
        QVERIFY(qAbs((average.left() + default_value.right()) / 2 - (plot.left() + 1.5 * category_width)) <
                1e-6);
        QVERIFY(qAbs(average.width() * 2 - category_width * chart.bar_width) < 1e-6);
    }

    void theLegendTakesRoomAboveThePlot() {
        BarChart chart = twoBars(1, 2);
        const double without = BarChartPainter::plotArea(chart).top();
        chart.legend = BarChart::Legend::Top;
        QVERIFY(BarChartPainter::plotArea(chart).top() > without + 20);
        // The legend's markers are drawn in the sets' colours.
        const QImage picture = BarChartPainter::picture(
            chart, QSize(BarChartPainter::kLayoutWidthPx, BarChartPainter::kLayoutHeightPx));
        int marker_pixels = 0;
        for (int y = int(without); y < int(BarChartPainter::plotArea(chart).top()); ++y)
            for (int x = 0; x < picture.width(); ++x)
                marker_pixels += picture.pixel(x, y) == kBarColour.rgb();
        QVERIFY(marker_pixels > 16);
    }

    void niceAxis_data() {
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("nice_max");
        QTest::addColumn<int>("tick_count");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("ten") << 10.0 << 10.0 << 6 << QStringList{"0", "2", "4", "6", "8", "10"};
        QTest::newRow("fourteen violations") << 16.1 << 20.0 << 5 << QStringList{"0", "5", "10", "15", "20"};
        QTest::newRow("279 violations")
            << 320.85 << 400.0 << 5 << QStringList{"0", "100", "200", "300", "400"};
        QTest::newRow("exactly round") << 40.0 << 40.0 << 5 << QStringList{"0", "10", "20", "30", "40"};
    }
    void niceAxis() {
        QFETCH(double, max);
        QFETCH(double, nice_max);
        QFETCH(int, tick_count);
        QFETCH(QStringList, labels);
        const ChartValueAxis axis = ChartValueAxis::nice(0, max, 5, ChartValueAxis::LabelStyle::Integer);
        QCOMPARE(axis.min, 0.0);
        QCOMPARE(axis.max, nice_max);
        QCOMPARE(axis.tick_count, tick_count);
        QStringList written;
        for (int tick = 0; tick < axis.tick_count; ++tick)
            written << axis.tickLabel(tick);
        QCOMPARE(written, labels);
    }

    void tickLabels_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("max");
        QTest::addColumn<QStringList>("labels");
        // Integer labels drop the fraction, as the window's chart writes them.
        QTest::newRow("integer") << int(ChartValueAxis::LabelStyle::Integer) << 10.0
                                 << QStringList{"0", "2", "5", "7", "10"};
        QTest::newRow("g") << int(ChartValueAxis::LabelStyle::OneDecimal) << 2.0
                           << QStringList{"0.0", "0.5", "1.0", "1.5", "2.0"};
    }
    void tickLabels() {
        QFETCH(int, style);
        QFETCH(double, max);
        QFETCH(QStringList, labels);
        const ChartValueAxis axis{0, max, 5, ChartValueAxis::LabelStyle(style)};
        QStringList written;
        for (int tick = 0; tick < axis.tick_count; ++tick)
            written << axis.tickLabel(tick);
        QCOMPARE(written, labels);
    }

    void ecoChartsShowTheFigures() {
        EcoReportFigures figures;
        figures.thresholds_g = {0.5, 0.3, 0.7};
        figures.files = {EcoFileFigures{QStringLiteral("a.mp4"), {0.2, 0.1, 1.0}, {4, 3, 7}},
                         EcoFileFigures{QStringLiteral("b.mp4"), {0.4, 0.3, 0.9}, {0, 0, 0}}};
        figures.mean_sum_g = {0.6, 0.4, 1.9};
        figures.violation_total = {4, 3, 7};

        const BarChart violations = EcoChartContents::violations(figures);
        QCOMPARE(violations.title, QStringLiteral("Number of Violation"));
        QCOMPARE(violations.categories, (QStringList{"X", "Y", "Z", "Total"}));
        QCOMPARE(violations.sets.size(), 1);
        QCOMPARE(violations.sets[0].values, (QList<double>{4, 3, 7, 14}));
        // Room above the total for its label: 14 * 1.15 rounds up to 20.
        QCOMPARE(violations.axis.max, 20.0);

        const BarChart averages = EcoChartContents::averages(figures);
        QCOMPARE(averages.title, QStringLiteral("Average (g)"));
        QCOMPARE(averages.sets.size(), 2);
        QCOMPARE(averages.sets[0].label, QStringLiteral("Average"));
        QCOMPARE(averages.sets[0].values, (QList<double>{0.3, 0.2, 0.95}));
        QCOMPARE(averages.sets[1].label, QStringLiteral("Default Value"));
        QCOMPARE(averages.sets[1].values, (QList<double>{0.5, 0.3, 0.7}));
        QCOMPARE(averages.axis.max, EcoChartContents::kAverageAxisMaxG);
        QCOMPARE(averages.legend, BarChart::Legend::Top);

        // Before any report: every bar at 0, counts up to 10.
        const BarChart empty = EcoChartContents::violations(EcoReportFigures());
        QCOMPARE(empty.sets[0].values, (QList<double>{0, 0, 0, 0}));
        QCOMPARE(empty.axis.max, 10.0);
        QCOMPARE(empty.axis.tick_count, 5);
    }
};

QTEST_MAIN(TestBarChartPainter)
#include "tst_bar_chart_painter.moc"
