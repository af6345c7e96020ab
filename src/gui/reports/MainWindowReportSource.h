#pragma once

#include "core/sensor/GpsSecondReadout.h"
#include "gui/reports/ReportSourceProvider.h"

#include <QPointer>

#include <functional>
#include <vector>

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
    // The video widgets of views 3 and on, in view order (inside pnlView3 … pnlView6).
    std::vector<QWidget*> further_views = {};
    // The files of the views the recording plays, in view order (the player's views); its
    // size is the recording's view count. Unset: a recording of two views at most.
    std::function<std::vector<QString>()> view_files = {};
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
    // With three or more views, every one of them, named by the camera's own name for it
    // when the card's layout gives each view a name of its own.
    std::vector<ViewPicture> viewPictures() override;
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
