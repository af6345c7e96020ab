#include "gui/sensor/BigChartWindow.h"

#include "core/sensor/SensorChartSeries.h"
#include "ui_BigChartWindow.h"

#include <QShowEvent>

namespace trevano {

BigChartWindow::BigChartWindow(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::BigChartWindow>()) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    ui_->chartSensorBig->setForm(GSensorChart::Form::Enlarged);
    ui_->PageControl1->setCurrentWidget(ui_->tabSpeed);
}

BigChartWindow::~BigChartWindow() = default;

void BigChartWindow::setSensorLists(const GSensorList* gsensor, const GpsList* gps) {
    gsensor_ = gsensor;
    gps_ = gps;
}

void BigChartWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void BigChartWindow::FormShow() {
    static const GSensorList kNoGSensor;
    static const GpsList kNoGps;
    const SensorChartSeries series = SensorChartSeries::all(
        gsensor_ ? *gsensor_ : kNoGSensor, gps_ ? *gps_ : kNoGps, SensorChartSeries::Origin::Omitted);
    ui_->chartSensorBig->setCurves(series);
    ui_->chartSpeed->setSpeedPoints(series.speed_knots);
}

void BigChartWindow::refreshWhileShown(const GSensorList& gsensor, const GpsList& gps) {
    const SensorChartSeries series = SensorChartSeries::all(gsensor, gps, SensorChartSeries::Origin::Leading);
    ui_->chartSensorBig->setCurves(series);
    ui_->chartSpeed->setSpeedPoints(series.speed_knots);
}

void BigChartWindow::setCursorTime(uint32_t time_ms) {
    ui_->chartSensorBig->setCursorTime(time_ms);
    ui_->chartSpeed->setCursorTime(time_ms);
}

void BigChartWindow::setSpeedUnit(SpeedUnit unit) {
    ui_->chartSpeed->setSpeedUnit(unit);
}

} // namespace trevano
