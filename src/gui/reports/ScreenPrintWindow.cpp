#include "gui/reports/ScreenPrintWindow.h"

#include "core/reports/ScreenPrintFileNames.h"
#include "gui/common/UserDialogs.h"
#include "gui/reports/PanelFields.h"
#include "gui/reports/ReportPreview.h"
#include "render/reports/PictureFile.h"
#include "render/reports/ReportStyle.h"
#include "render/reports/ScreenPrintLayout.h"

#include "ui_ScreenPrintWindow.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>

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
// The room between the boxes of a grid of views.
constexpr int kGridGapPx = 8;

double stampScale(const QSize& picture) {
    return std::max(1.0, picture.height() / kViewHeight);
}

QFont stampFont(const QSize& picture) {
    QFont font = ReportStyle::font(kStampPointSize);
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

// The boxes of `count` views in a grid over `area`, every box of the shape of `picture`
// (16:9 when unknown), an incomplete last row centred under the full ones. The page's
// arrangement (two columns for up to four views, three for more) unless another number of
// columns gives clearly larger pictures: the area is wide and low, and three pictures of
// 4:3 show larger side by side.
QList<QRect> gridBoxes(const QRect& area, int count, const QSize& picture) {
    const QSize shape = picture.isEmpty() ? QSize(16, 9) : picture;
    const auto boxFor = [&](int columns) {
        const int rows = (count + columns - 1) / columns;
        const QSize cell((area.width() - (columns - 1) * kGridGapPx) / columns,
                         (area.height() - (rows - 1) * kGridGapPx) / rows);
        return shape.scaled(cell, Qt::KeepAspectRatio);
    };
    int columns = count <= 4 ? 2 : 3;
    for (int other = 1; other <= count; ++other) {
        const QSize box = boxFor(other);
        const QSize chosen = boxFor(columns);
        if (box.width() * box.height() > chosen.width() * chosen.height() * 1.1)
            columns = other;
    }
    const int rows = (count + columns - 1) / columns;
    const QSize box = boxFor(columns);
    const int top = area.top() + (area.height() - rows * box.height() - (rows - 1) * kGridGapPx) / 2;
    QList<QRect> boxes;
    for (int view = 0; view < count; ++view) {
        const int row = view / columns;
        const int in_row = std::min(columns, count - row * columns);
        const int left = area.left() + (area.width() - in_row * box.width() - (in_row - 1) * kGridGapPx) / 2;
        boxes.append(QRect(QPoint(left + (view % columns) * (box.width() + kGridGapPx),
                                  top + row * (box.height() + kGridGapPx)),
                           box));
    }
    return boxes;
}

} // namespace

ScreenPrintWindow::ScreenPrintWindow(QWidget* parent, UserDialogs& dialogs)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::ScreenPrintWindow>())
    , dialogs_(dialogs) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    main_box_ = ui_->imgCaptureMain->geometry();
    sub_box_ = ui_->imgCaptureSub->geometry();
    further_boxes_ = {ui_->imgCaptureView3, ui_->imgCaptureView4, ui_->imgCaptureView5, ui_->imgCaptureView6};
    for (QLabel* box : further_boxes_)
        box->hide();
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

QString ScreenPrintWindow::viewFilePath(const QString& front_path, int view, const QString& role_name) {
    const QFileInfo front(front_path);
    // front_path ends in "_1.<extension>": the chosen name is what comes before.
    const QString stem = front.completeBaseName().chopped(2);
    QString name = stem + QLatin1Char('_') + QString::number(view + 1);
    // Only a plain word joins the name: a name from elsewhere must not lead out of the folder.
    static const QRegularExpression plain_word(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (plain_word.match(role_name).hasMatch())
        name += QLatin1Char('_') + role_name;
    name += QLatin1Char('.') + front.suffix();
    return QDir(front.absolutePath()).filePath(name);
}

const QImage& ScreenPrintWindow::picture(int view) const {
    if (view == 0)
        return front_;
    if (view == 1)
        return rear_;
    return further_.at(std::size_t(view - 2)).picture;
}

QString ScreenPrintWindow::viewLabel(int view) const {
    return view < 2 ? labels_.at(std::size_t(view)) : further_.at(std::size_t(view - 2)).label;
}

QLabel* ScreenPrintWindow::pictureBox(int view) const {
    if (view == 0)
        return ui_->imgCaptureMain;
    if (view == 1)
        return ui_->imgCaptureSub;
    return further_boxes_.at(std::size_t(view - 2));
}

void ScreenPrintWindow::setCapture(const QImage& front, const QImage& rear,
                                   const InformationPanelValues& values) {
    setCapture({ViewPicture{front, QStringLiteral("Front"), QString()},
                ViewPicture{rear, QStringLiteral("Rear"), QString()}},
               values);
}

void ScreenPrintWindow::setCapture(const std::vector<ViewPicture>& views,
                                   const InformationPanelValues& values) {
    const auto at = [&views](std::size_t view) { return view < views.size() ? views[view] : ViewPicture{}; };
    front_ = at(0).picture.convertToFormat(QImage::Format_RGB32);
    rear_ = at(1).picture.convertToFormat(QImage::Format_RGB32);
    labels_ = {at(0).label.isEmpty() ? QStringLiteral("Front") : at(0).label,
               at(1).label.isEmpty() ? QStringLiteral("Rear") : at(1).label};
    further_.clear();
    for (std::size_t view = 2; view < views.size() && view < 2 + further_boxes_.size(); ++view) {
        ViewPicture further = views[view];
        further.picture = further.picture.convertToFormat(QImage::Format_RGB32);
        further_.push_back(further);
    }
    arrangeBoxes();
    showPictures();
    // The earlier capture's map belongs to other views.
    ++capture_number_;
    map_ = QImage();
    map_state_ = MapState::Waiting;
    showMap();
    PanelFields::fill(*ui_, values, locale(), PanelFields::SpeedField::NumberOnly);
    ui_->lblSpeedUnit->setText(ReadoutText::unitName(values.speed_unit));
}

void ScreenPrintWindow::arrangeBoxes() {
    const int count = viewCount();
    if (further_.empty()) {
        ui_->imgCaptureMain->setGeometry(main_box_);
        ui_->imgCaptureSub->setGeometry(sub_box_);
    } else {
        const QList<QRect> boxes = gridBoxes(main_box_.united(sub_box_), count, front_.size());
        for (int view = 0; view < count; ++view)
            pictureBox(view)->setGeometry(boxes.at(view));
    }
    for (int view = 0; view < 2 + int(further_boxes_.size()); ++view) {
        QLabel* box = pictureBox(view);
        // Every picture keeps its shape: a 16:9 view in a 4:3 box has black bars above and
        // below, as the main window's views have.
        box->setScaledContents(false);
        box->setAlignment(Qt::AlignCenter);
        QPalette bars = box->palette();
        bars.setColor(QPalette::Window, Qt::black);
        box->setPalette(bars);
        box->setAutoFillBackground(true);
        box->setVisible(view < count);
        box->setToolTip(view < count ? viewLabel(view) : QString());
    }
}

void ScreenPrintWindow::showPictures() {
    for (int view = 0; view < viewCount(); ++view) {
        QLabel* box = pictureBox(view);
        const QImage& shown = picture(view);
        if (shown.isNull())
            box->clear();
        else
            box->setPixmap(QPixmap::fromImage(
                shown.scaled(box->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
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
    for (ViewPicture& view : further_)
        stamp(view.picture, time);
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
    std::vector<std::pair<const QImage*, QString>> files{{&front_, names.front_path},
                                                         {&rear_, names.rear_path}};
    for (std::size_t view = 0; view < further_.size(); ++view)
        files.emplace_back(&further_[view].picture,
                           viewFilePath(names.front_path, int(view) + 2, further_[view].role_name));
    for (const auto& [picture, path] : files) {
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
    if (!further_.empty()) {
        data.ViewCaptions = QStringList{labels_[0], labels_[1]};
        for (const ViewPicture& view : further_) {
            data.FurtherPictures.append(view.picture);
            data.ViewCaptions.append(view.label);
        }
    }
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
