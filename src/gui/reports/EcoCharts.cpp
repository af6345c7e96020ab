#include "gui/reports/EcoCharts.h"

#include "render/charts/EcoChartContents.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QPainter>
#include <QValueAxis>

namespace trevano {

namespace {

QChart* newChart(QChartView& view, const BarChart& contents) {
    auto* chart = new QChart();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setTitle(contents.title);
    if (contents.legend == BarChart::Legend::Top)
        chart->legend()->setAlignment(Qt::AlignTop);
    else
        chart->legend()->hide();
    view.setChart(chart);
    view.setRenderHint(QPainter::Antialiasing);
    return chart;
}

QValueAxis* valueAxis(const ChartValueAxis& contents) {
    auto* axis = new QValueAxis();
    axis->setLabelFormat(contents.label_style == ChartValueAxis::LabelStyle::Integer
                             ? QStringLiteral("%d")
                             : QStringLiteral("%.1f"));
    axis->setRange(contents.min, contents.max);
    axis->setTickCount(contents.tick_count);
    return axis;
}

QBarSeries* barSeries(QChart* chart, const BarChart& contents, QValueAxis* value_axis) {
    auto* series = new QBarSeries();
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsPrecision(contents.value_digits);
    series->setBarWidth(contents.bar_width);
    chart->addSeries(series);
    auto* category_axis = new QBarCategoryAxis();
    category_axis->append(contents.categories);
    chart->addAxis(category_axis, Qt::AlignBottom);
    series->attachAxis(category_axis);
    chart->addAxis(value_axis, Qt::AlignLeft);
    series->attachAxis(value_axis);
    return series;
}

QBarSet* barSet(QBarSeries* series, const BarChart::Set& contents) {
    auto* set = new QBarSet(contents.label);
    set->setColor(contents.colour);
    set->setBorderColor(contents.colour.darker(130));
    set->setLabelColor(Qt::black);
    set->append(contents.values);
    series->append(set);
    return set;
}

void showValues(QBarSet* set, const BarChart::Set& contents) {
    for (int i = 0; i < contents.values.size(); ++i)
        set->replace(i, contents.values[i]);
}

} // namespace

EcoCharts::EcoCharts(QChartView& chart1, QChartView& chart2) {
    const EcoReportFigures none;
    const BarChart counts = EcoChartContents::violations(none);
    QChart* count_chart = newChart(chart1, counts);
    count_axis_ = valueAxis(counts.axis);
    QBarSeries* count_series = barSeries(count_chart, counts, count_axis_);
    count_series->setLabelsFormat(QStringLiteral("@value"));
    violations_ = barSet(count_series, counts.sets[0]);

    const BarChart means = EcoChartContents::averages(none);
    QChart* mean_chart = newChart(chart2, means);
    QBarSeries* mean_series = barSeries(mean_chart, means, valueAxis(means.axis));
    average_ = barSet(mean_series, means.sets[0]);
    default_value_ = barSet(mean_series, means.sets[1]);
}

void EcoCharts::reset() {
    show(EcoReportFigures());
}

void EcoCharts::show(const EcoReportFigures& figures) {
    const BarChart counts = EcoChartContents::violations(figures);
    showValues(violations_, counts.sets[0]);
    count_axis_->setRange(counts.axis.min, counts.axis.max);
    count_axis_->setTickCount(counts.axis.tick_count);
    const BarChart means = EcoChartContents::averages(figures);
    showValues(average_, means.sets[0]);
    showValues(default_value_, means.sets[1]);
}

} // namespace trevano
