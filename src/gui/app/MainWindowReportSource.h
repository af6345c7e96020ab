#pragma once

#include "gui/reports/ReportSourceProvider.h"

namespace trevano {

class SensorDisplayController;
class TfrmMain;

// What the reports read, taken from the main window's own widgets: the views' current
// pictures, the information panel, the G-sensor chart and the map page.
class MainWindowReportSource final : public ReportSourceProvider {
public:
    MainWindowReportSource(TfrmMain& window, SensorDisplayController& sensor)
        : window_(window)
        , sensor_(sensor) {}

    QImage frontViewPicture() override;
    QImage rearViewPicture() override;
    QSize frontViewSize() override;
    bool singleFileMode() override;
    InformationPanelValues informationPanel() override;
    QImage gSensorChartPicture() override;
    void mapSnapshot(std::function<void(const QImage& picture)> done) override;

private:
    TfrmMain& window_;
    SensorDisplayController& sensor_;
};

} // namespace trevano
