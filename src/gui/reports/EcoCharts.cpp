#include "gui/reports/EcoCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>

namespace trevano {

namespace {

QChart* newChart(QChartView& view) {
    auto* chart = new QChart();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    view.setChart(chart);
    view.setRenderHint(QPainter::Antialiasing);
    return chart;
}

QBarSeries* barSeries(QChart* chart, const QStringList& categories, QValueAxis* value_axis) {
    auto* series = new QBarSeries();
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);
    auto* category_axis = new QBarCategoryAxis();
    category_axis->append(categories);
    chart->addAxis(category_axis, Qt::AlignBottom);
    series->attachAxis(category_axis);
    chart->addAxis(value_axis, Qt::AlignLeft);
    series->attachAxis(value_axis);
    return series;
}

QBarSet* barSet(const QString& label, const QColor& colour, int values) {
    auto* set = new QBarSet(label);
    set->setColor(colour);
    set->setBorderColor(colour.darker(130));
    set->setLabelColor(Qt::black);
    for (int i = 0; i < values; ++i)
        set->append(0.0);
    return set;
}

} // namespace

EcoCharts::EcoCharts(QChartView& chart1, QChartView& chart2) {
    QChart* counts = newChart(chart1);
    counts->legend()->hide();
    counts->setTitle(QStringLiteral("Number of Violation"));
    auto* count_axis = new QValueAxis();
    count_axis_ = count_axis;
    count_axis->setLabelFormat(QStringLiteral("%d"));
    QBarSeries* count_series = barSeries(
        counts, {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("Total")},
        count_axis);
    violations_ = barSet(QStringLiteral("Number of Violation"), QColor(0xd9, 0x53, 0x4f), 4);
    count_series->append(violations_);
    count_series->setLabelsFormat(QStringLiteral("@value"));
    count_series->setBarWidth(0.6);

    QChart* means = newChart(chart2);
    means->legend()->setAlignment(Qt::AlignTop);
    means->setTitle(QStringLiteral("Average (g)"));
    auto* mean_axis = new QValueAxis();
    mean_axis->setRange(0, kAverageAxisMaxG);
    mean_axis->setLabelFormat(QStringLiteral("%.1f"));
    QBarSeries* mean_series =
        barSeries(means, {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")}, mean_axis);
    average_ = barSet(QStringLiteral("Average"), QColor(0x33, 0x7a, 0xb7), 3);
    default_value_ = barSet(QStringLiteral("Default Value"), QColor(0xf0, 0xad, 0x4e), 3);
    mean_series->append(average_);
    mean_series->append(default_value_);
    mean_series->setLabelsPrecision(3);
    mean_series->setBarWidth(0.8);
}

void EcoCharts::reset() {
    for (int i = 0; i < 4; ++i)
        violations_->replace(i, 0.0);
    for (int i = 0; i < 3; ++i) {
        average_->replace(i, 0.0);
        default_value_->replace(i, 0.0);
    }
    count_axis_->setRange(0, 10);
}

void EcoCharts::show(const EcoReportFigures& figures) {
    for (int axis = 0; axis < kEcoAxisCount; ++axis) {
        violations_->replace(axis, double(figures.violation_total[axis]));
        average_->replace(axis, figures.averageOverFiles(axis));
        default_value_->replace(axis, figures.thresholds_g[axis]);
    }
    violations_->replace(3, double(figures.totalViolations()));
    // Room above the tallest bar for its value label.
    count_axis_->setRange(0, std::max<double>(10, figures.totalViolations() * 1.15));
    count_axis_->applyNiceNumbers();
}

QImage EcoCharts::picture(QChartView& view, const QSize& size_px) {
    QImage image(size_px, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    view.render(&painter, QRectF(QPointF(0, 0), QSizeF(size_px)), view.viewport()->rect(),
                Qt::KeepAspectRatio);
    return image;
}

} // namespace trevano
