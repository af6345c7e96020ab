#include "gui/reports/ScreenPrintWindow.h"

#include "core/reports/ScreenPrintFileNames.h"
#include "gui/common/UserDialogs.h"
#include "gui/reports/PanelFields.h"
#include "gui/reports/ReportPreview.h"
#include "gui/sensor/SpeedUnitSetting.h"
#include "render/reports/PictureFile.h"
#include "render/reports/ReportStyle.h"
#include "render/reports/ScreenPrintLayout.h"

#include "ui_ScreenPrintWindow.h"

#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace trevano {

namespace {

constexpr const char* kNoMapNotice = "No GPS position";
constexpr int kStampPointSize = 10;
// Screen pixels per point on the 96 dpi screen the pictures were taken from.
constexpr double kPixelsPerPoint = 96.0 / 72.0;
// The view's height the stamp's size and margin are given for; a larger picture gets a
// proportionally larger stamp, so it reads the same at any resolution.
constexpr double kViewHeight = 375;
constexpr double kStampMarginPx = 10;

double stampScale(const QSize& picture) {
    return std::max(1.0, picture.height() / kViewHeight);
}

QFont stampFont(const QSize& picture) {
    QFont font = ReportStyle::font(0);
    font.setPixelSize(int(kStampPointSize * kPixelsPerPoint * stampScale(picture) + 0.5));
    return font;
}

void stamp(QImage& picture, const QString& text) {
    if (picture.isNull())
        return;
    const QRect area = ScreenPrintWindow::timeStampArea(picture.size(), text);
    QPainter painter(&picture);
    painter.setFont(stampFont(picture.size()));
    painter.setPen(Qt::red);
    // Nothing is drawn behind the text.
    painter.drawText(area, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
}

} // namespace

ScreenPrintWindow::ScreenPrintWindow(QWidget* parent, UserDialogs& dialogs)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::ScreenPrintWindow>())
    , dialogs_(dialogs) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui_->btnSPPreview, &QPushButton::clicked, this, &ScreenPrintWindow::btnSPPreviewClick);
    connect(ui_->btnSPSaveImage, &QPushButton::clicked, this, &ScreenPrintWindow::btnSPSaveImageClick);
    connect(ui_->btnSPClose, &QPushButton::clicked, this, &ScreenPrintWindow::btnSPCloseClick);
}

ScreenPrintWindow::~ScreenPrintWindow() = default;

QRect ScreenPrintWindow::timeStampArea(const QSize& picture, const QString& text) {
    // The top right corner: recorders burn their own caption (FRONT, REAR) into the top
    // left and the date and speed along the bottom, and the stamp must cover neither.
    const QFontMetrics metrics(stampFont(picture));
    const int margin = int(kStampMarginPx * stampScale(picture) + 0.5);
    const QSize size(metrics.boundingRect(text).width() + metrics.averageCharWidth(), metrics.height());
    return QRect(QPoint(picture.width() - margin - size.width(), margin), size);
}

void ScreenPrintWindow::setCapture(const QImage& front, const QImage& rear,
                                   const InformationPanelValues& values) {
    front_ = front.convertToFormat(QImage::Format_RGB32);
    rear_ = rear.convertToFormat(QImage::Format_RGB32);
    showPictures();
    // The earlier capture's map belongs to other views.
    ++capture_number_;
    map_ = QImage();
    map_state_ = MapState::Waiting;
    showMap();
    PanelFields::fill(*ui_, values, locale());
    ui_->lblSpeedUnit->setText(SpeedUnitSetting::labelText(values.speed_unit));
}

void ScreenPrintWindow::showPictures() {
    ui_->imgCaptureMain->setPixmap(QPixmap::fromImage(front_));
    ui_->imgCaptureSub->setPixmap(QPixmap::fromImage(rear_));
}

std::function<void(const QImage&)> ScreenPrintWindow::mapReceiver() {
    QPointer<ScreenPrintWindow> window(this);
    const quint64 capture = capture_number_;
    return [window, capture](const QImage& map) {
        if (window && window->capture_number_ == capture)
            window->setMapPicture(map);
    };
}

void ScreenPrintWindow::setMapPicture(const QImage& map) {
    map_ = map.isNull() ? QImage() : map.convertToFormat(QImage::Format_RGB32);
    map_state_ = map_.isNull() ? MapState::Unavailable : MapState::Shown;
    showMap();
}

void ScreenPrintWindow::showMap() {
    QLabel* label = ui_->imgMap;
    switch (map_state_) {
    case MapState::Waiting:
        label->clear();
        break;
    case MapState::Unavailable:
        label->setText(QLatin1String(kNoMapNotice));
        break;
    case MapState::Shown:
        // The map keeps its shape: the view it was drawn from need not match this box.
        label->setPixmap(QPixmap::fromImage(map_).scaled(label->contentsRect().size(), Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation));
        break;
    }
}

void ScreenPrintWindow::stampTime() {
    // The time shown now, which may have moved on since the capture.
    const QString time = source_ ? source_->informationPanel().time_text : ui_->edtDate->text();
    stamp(front_, time);
    stamp(rear_, time);
    showPictures();
}

void ScreenPrintWindow::btnSPSaveImageClick() {
    // The stamp is drawn on every press, before the dialog, and stays in the pictures.
    stampTime();
    QString filter = QLatin1String(ScreenPrintFileNames::kJpegFilter);
    const QString chosen = dialogs_.saveFileName(this, QStringLiteral("Save Image"), QString(),
                                                 QLatin1String(ScreenPrintFileNames::kFilter), &filter);
    if (chosen.isEmpty())
        return;
    const ScreenPrintFileNames names = ScreenPrintFileNames::forChoice(chosen, filter);
    const char* format = "JPG";
    if (names.format == PictureFileFormat::Bitmap) {
        dialogs_.showMessage(this, MessageKind::Plain, names.folder);
        dialogs_.showMessage(this, MessageKind::Plain, names.base_name);
        format = "BMP";
    }
    for (const auto& [picture, path] :
         {std::pair{&front_, names.front_path}, std::pair{&rear_, names.rear_path}}) {
        if (const QString reason = PictureFile::save(*picture, path, format); !reason.isEmpty()) {
            dialogs_.showMessage(
                this, MessageKind::Error,
                QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason));
            return;
        }
    }
}

ReportDocument ScreenPrintWindow::reportDocument() const {
    ScreenPrintData data;
    data.Picture1 = front_;
    data.Picture2 = rear_;
    data.Map = map_;
    data.panel = PanelFields::memos(*ui_);
    data.memSpeedUnit = ui_->lblSpeedUnit->text();
    data.memPrintDate = ReportStyle::printDate(QDateTime::currentDateTime());
    return ScreenPrintLayout::document(data);
}

void ScreenPrintWindow::btnSPPreviewClick() {
    ReportPreview::run(dialogs_, this, reportDocument(), QStringLiteral("Image Report.pdf"));
}

void ScreenPrintWindow::btnSPCloseClick() {
    reject();
}

} // namespace trevano
