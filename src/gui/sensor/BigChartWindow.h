#pragma once

#include "core/sensor/GSensorRecord.h"
#include "core/sensor/GpsInfo.h"
#include "core/sensor/SensorUnits.h"

#include <QDialog>

#include <cstdint>
#include <memory>

namespace Ui {
class BigChartWindow;
}

namespace trevano {

// The Big Chart window: the speed curve and the G-sensor curves of the open recording,
// enlarged, on two pages ("Speed" first, then "GSensor"). Resizable; the charts follow
// its size. Closing it only hides it.
class BigChartWindow : public QDialog {
    Q_OBJECT
public:
    explicit BigChartWindow(QWidget* parent = nullptr);
    ~BigChartWindow() override;

    Ui::BigChartWindow& ui() { return *ui_; }

    // The lists the window is filled from when it is shown (owned by the main window).
    void setSensorLists(const GSensorList* gsensor, const GpsList* gps);

    // Fills both charts from the lists (every time the window is shown).
    void FormShow();
    // A decoding finished while the window is shown: refill both charts; the G-sensor
    // curves start at the origin as on the main window's strip.
    void refreshWhileShown(const GSensorList& gsensor, const GpsList& gps);
    // Cursor line of both charts at a time into the recording.
    void setCursorTime(uint32_t time_ms);
    // The unit of the speed chart.
    void setSpeedUnit(SpeedUnit unit);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::BigChartWindow> ui_;
    const GSensorList* gsensor_ = nullptr;
    const GpsList* gps_ = nullptr;
};

} // namespace trevano
