#include "gui/reports/MainWindowReportSource.h"

#include "gui/app/AppState.h"
#include "gui/map/MapWidget.h"
#include "gui/playback/VideoView.h"
#include "gui/sensor/SensorDisplayController.h"
#include "gui/sensor/SpeedUnitSetting.h"

#include <QLCDNumber>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace trevano {

namespace {

// The widget as it paints itself, at its size, in 24-bit colour.
QImage picture(QWidget& widget,
               QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren) {
    QImage image(widget.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), flags);
    return image;
}

// A view's picture: the picture the view shows, at the recording's own size and with the
// view's brightness, when the view is a video view showing one; otherwise the widget as
// it paints itself.
QImage viewPicture(QWidget& view) {
    if (const auto* video = qobject_cast<const VideoView*>(&view)) {
        const QImage frame = video->currentFrameFullSize();
        if (!frame.isNull())
            return frame.convertToFormat(QImage::Format_RGB32);
    }
    return picture(view);
}

} // namespace

MainWindowReportSource::MainWindowReportSource(MainWindowReportParts parts)
    : parts_(std::move(parts))
    , map_view_(parts_.map_view) {}

QImage MainWindowReportSource::frontViewPicture() {
    return viewPicture(parts_.front_view);
}

QImage MainWindowReportSource::rearViewPicture() {
    return viewPicture(parts_.rear_view);
}

QSize MainWindowReportSource::frontViewSize() {
    return parts_.front_view.size();
}

bool MainWindowReportSource::singleFileMode() {
    return parts_.state.single_file_mode;
}

InformationPanelValues MainWindowReportSource::informationPanel() {
    InformationPanelValues values;
    values.gx_text = parts_.gx.text();
    values.gy_text = parts_.gy.text();
    values.gz_text = parts_.gz.text();
    values.time_text = parts_.time.text();
    if (parts_.map_position) {
        const GpsSecondReadout::Position position = parts_.map_position();
        values.latitude = position.latitude;
        values.longitude = position.longitude;
    }
    // The display shows the chosen unit; the value itself is kept in mph beside it.
    values.speed_unit = SpeedUnitSetting::load();
    if (parts_.speed_display) {
        const QVariant mph = parts_.speed_display->property(SensorDisplayController::kSpeedMphProperty);
        values.speed_mph = mph.isValid() ? mph.toInt() : parts_.speed_display->intValue();
    }
    return values;
}

QImage MainWindowReportSource::gSensorChartPicture() {
    // The chart with its own children (the plot is drawn by its viewport); the "Big
    // Chart" button lying on it belongs to the page, so it is not in the picture.
    return picture(parts_.g_sensor_chart);
}

void MainWindowReportSource::mapSnapshot(std::function<void(const QImage& picture)> done) {
    QPointer<MapWidget> view = map_view_;
    // Answered after the current event, as callers expect, and drawn then: the map as it
    // is at that moment, with the car where the last marker move put it.
    QTimer::singleShot(0, [view, done = std::move(done)] {
        // Hidden by the program only when there is no map (a recording without GPS);
        // a map on a page not shown, or in a minimised window, is still drawn.
        if (!view || view->isHidden()) {
            done(QImage());
            return;
        }
        done(view->renderToImage(view->size()).convertToFormat(QImage::Format_RGB32));
    });
}

} // namespace trevano
