#include "gui/app/MainWindowReportSource.h"

#include "gui/app/TfrmMain.h"
#include "gui/playback/VideoView.h"
#include "gui/sensor/InfoPage.h"
#include "gui/sensor/SensorDisplayController.h"
#include "ui_InfoPage.h"
#include "ui_TfrmMain.h"

#include <QLCDNumber>
#include <QPainter>
#include <QTimer>
#include <QWebEngineView>

namespace trevano {

namespace {

// The view's current picture at the panel's size; black before the first picture.
QImage viewPicture(VideoView& view, const QSize& panel_size) {
    QImage picture(panel_size.isEmpty() ? QSize(1, 1) : panel_size, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const QImage frame = view.currentFrame();
    if (!frame.isNull()) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(picture.rect(), frame);
    }
    return picture;
}

} // namespace

QImage MainWindowReportSource::frontViewPicture() {
    return viewPicture(window_.mainView(), window_.ui().pnlMainView->size());
}

QImage MainWindowReportSource::rearViewPicture() {
    return viewPicture(window_.subView(), window_.ui().pnlSubView->size());
}

QSize MainWindowReportSource::frontViewSize() {
    return window_.ui().pnlMainView->size();
}

bool MainWindowReportSource::singleFileMode() {
    return window_.state().single_file_mode;
}

InformationPanelValues MainWindowReportSource::informationPanel() {
    auto& page = window_.infoPage().ui();
    InformationPanelValues values;
    values.gx_text = page.lblGX->text();
    values.gy_text = page.lblGY->text();
    values.gz_text = page.lblGZ->text();
    values.time_text = page.lblInfo_Time->text();
    values.latitude = sensor_.mapPosition().latitude;
    values.longitude = sensor_.mapPosition().longitude;
    values.speed_mph = window_.ui().AdvSmoothLedLabel1->intValue();
    return values;
}

QImage MainWindowReportSource::gSensorChartPicture() {
    return window_.infoPage().ui().chartGSensor->grab().toImage();
}

void MainWindowReportSource::mapSnapshot(std::function<void(const QImage& picture)> done) {
    QWebEngineView* map = window_.infoPage().ui().wbrGoogleMap;
    if (!map || map->isHidden() || !window_.state().map_enabled) {
        QTimer::singleShot(0, map, [done] { done({}); });
        return;
    }
    // Drawn from the event loop, so a page mid-paint finishes first.
    QTimer::singleShot(0, map, [map, done] { done(map->grab().toImage()); });
}

} // namespace trevano
