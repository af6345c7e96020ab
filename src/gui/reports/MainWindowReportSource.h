#pragma once

#include "core/sensor/GpsSecondReadout.h"
#include "gui/reports/ReportSourceProvider.h"

#include <QPointer>

#include <functional>

class QLabel;
class QLCDNumber;
class QWidget;

namespace trevano {

struct AppState;
class MapWidget;

// The main window's controls the reports read.
struct MainWindowReportParts {
    QWidget& front_view; // the front view's video widget (inside pnlMainView)
    QWidget& rear_view;  // the rear view's video widget (inside pnlSubView)
    QLabel& gx;          // lblGX, lblGY, lblGZ
    QLabel& gy;
    QLabel& gz;
    QLabel& time;              // lblInfo_Time
    QWidget& g_sensor_chart;   // chartGSensor
    MapWidget* map_view;       // wbrGoogleMap; hidden when there is no map (no GPS)
    QLCDNumber* speed_display; // AdvSmoothLedLabel1 (its value in mph in "speedMph"); may be null
    // The map position (the last valid fix), e.g. SensorDisplayController::mapPosition.
    std::function<GpsSecondReadout::Position()> map_position;
    const AppState& state;
};

// The reports' source over the real main window: the views' current pictures at the
// recording's own size, brightness included (a view that is no
// video view, or shows none, as it paints itself; never a copy of the desktop), the
// information panel's labels, the chart strip without the button lying on it, and the
// map as the map view draws it (also while its page is not shown or the window is
// minimised).
class MainWindowReportSource final : public ReportSourceProvider {
public:
    explicit MainWindowReportSource(MainWindowReportParts parts);

    QImage frontViewPicture() override;
    QImage rearViewPicture() override;
    QSize frontViewSize() override;
    bool singleFileMode() override;
    InformationPanelValues informationPanel() override;
    QImage gSensorChartPicture() override;
    void mapSnapshot(std::function<void(const QImage& picture)> done) override;

private:
    MainWindowReportParts parts_;
    QPointer<MapWidget> map_view_;
};

} // namespace trevano
