#include "gui/reports/MainWindowReportSource.h"

#include "core/card/CardLayoutRegistry.h"
#include "gui/app/AppState.h"
#include "gui/map/MapWidget.h"
#include "gui/playback/VideoView.h"
#include "gui/sensor/SensorDisplayController.h"
#include "gui/sensor/SpeedUnitSetting.h"

#include <QDir>
#include <QLCDNumber>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <set>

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

// The card's name for the camera of each file, when the layout reads every one of them
// and gives each a camera of its own; otherwise none (two files of one camera would carry
// one name, and a name is what tells the saved pictures apart).
std::vector<QString> cameraNames(const std::vector<QString>& files) {
    std::vector<QString> names;
    std::set<QString> seen;
    for (const QString& file : files) {
        const std::optional<CardFile> read =
            CardLayoutRegistry::standard().read(QDir::fromNativeSeparators(file));
        if (!read || read->role == ViewRole::Part)
            return {};
        const QString name = CardFile::roleName(read->role, read->part_number);
        if (!seen.insert(name).second)
            return {};
        names.push_back(name);
    }
    return names;
}

// "left_pillar" → "Left pillar".
QString labelOf(const QString& camera_name) {
    QString label = camera_name;
    label.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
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

std::vector<ViewPicture> MainWindowReportSource::viewPictures() {
    const std::vector<QString> files = parts_.view_files ? parts_.view_files() : std::vector<QString>{};
    const int further_count = std::min(int(files.size()) - 2, int(parts_.further_views.size()));
    if (further_count <= 0)
        return ReportSourceProvider::viewPictures();
    const std::vector<QString> names = cameraNames(files);
    std::vector<ViewPicture> views;
    for (int view = 0; view < 2 + further_count; ++view) {
        QWidget* widget = view == 0   ? &parts_.front_view
                          : view == 1 ? &parts_.rear_view
                                      : parts_.further_views[std::size_t(view - 2)];
        ViewPicture picture;
        picture.picture = widget ? viewPicture(*widget) : QImage();
        if (!names.empty()) {
            picture.role_name = names[std::size_t(view)];
            picture.label = labelOf(picture.role_name);
        } else {
            picture.label = view == 0   ? QStringLiteral("Front")
                            : view == 1 ? QStringLiteral("Rear")
                                        : QStringLiteral("View %1").arg(view + 1);
        }
        views.push_back(picture);
    }
    return views;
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
        const QVariant knots = parts_.speed_display->property(SensorDisplayController::kSpeedKnotsProperty);
        if (knots.isValid())
            values.speed_knots = knots.toDouble();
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
