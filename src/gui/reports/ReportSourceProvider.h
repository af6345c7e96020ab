#pragma once

#include "core/sensor/SensorUnits.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace trevano {

// The information panel's values at one moment, as the reports copy them.
struct InformationPanelValues {
    QString gx_text; // the X, Y, Z acceleration labels as shown
    QString gy_text;
    QString gz_text;
    QString time_text;   // the GPS date-time label as shown
    double latitude = 0; // the map position (0, 0 before the first fix)
    double longitude = 0;
    // The speed display's speed in knots, as the fix gave it; empty while it shows none.
    std::optional<double> speed_knots;
    SpeedUnit speed_unit = SpeedUnit::MilesPerHour; // the unit the speed is shown in
};

// One view's picture as the reports take it, with the name the user knows the view by.
struct ViewPicture {
    QImage picture;
    QString label;     // "Front", "Rear", "Interior", …; "View 3" when the camera's name is unknown
    QString role_name; // "interior", "left_pillar", … as the card names the camera; empty when unknown
};

// What the reports read from the main window: the two views as displayed, the
// information panel, the G-sensor chart and the map. The main window implements it
// over its own widgets; tests give their own pictures and values.
class ReportSourceProvider {
public:
    virtual ~ReportSourceProvider() = default;

    // The current frame of each view as shown in its view widget, at the recording's own
    // size (not a copy of the desktop, which holds no video under many compositors).
    virtual QImage frontViewPicture() = 0;
    virtual QImage rearViewPicture() = 0;
    // Every view the recording shows, in view order, each at the recording's own size: the
    // front and rear pictures first (also for a recording of one view, as the two panels
    // show it), then each further view of a recording of three or more.
    virtual std::vector<ViewPicture> viewPictures() {
        return {ViewPicture{frontViewPicture(), QStringLiteral("Front"), QString()},
                ViewPicture{rearViewPicture(), QStringLiteral("Rear"), QString()}};
    }
    // Size of the front view panel (the Event Report's picture size is fixed from it).
    virtual QSize frontViewSize() = 0;
    // Recordings whose two views come from one file.
    virtual bool singleFileMode() = 0;

    virtual InformationPanelValues informationPanel() = 0;
    // The main window's G-sensor chart drawn at its size.
    virtual QImage gSensorChartPicture() = 0;
    // Draws the information page's map (track and car) at its size, also while it is not
    // shown. done runs later on the UI thread with the picture, or with a null picture
    // when the recording has no position to show.
    virtual void mapSnapshot(std::function<void(const QImage& picture)> done) = 0;
};

} // namespace trevano
