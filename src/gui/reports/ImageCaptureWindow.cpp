#include "gui/reports/ImageCaptureWindow.h"

#include "gui/common/UserDialogs.h"
#include "gui/reports/EventReportWindow.h"
#include "gui/reports/PanelFields.h"
#include "gui/reports/ReportSourceProvider.h"

#include "ui_ImageCaptureWindow.h"

#include <QPointer>

namespace trevano {

ImageCaptureWindow::ImageCaptureWindow(QWidget* parent, UserDialogs& dialogs, EventReportWindow& report)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::ImageCaptureWindow>())
    , dialogs_(dialogs)
    , report_(report) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::Tool);
    setModal(false);
    connect(ui_->btnAddImage, &QPushButton::clicked, this, &ImageCaptureWindow::btnAddImageClick);
    connect(ui_->btnClearImage, &QPushButton::clicked, this, &ImageCaptureWindow::btnClearImageClick);
    connect(ui_->btnNextStep, &QPushButton::clicked, this, &ImageCaptureWindow::btnNextStepClick);
}

ImageCaptureWindow::~ImageCaptureWindow() = default;

void ImageCaptureWindow::refreshCaptureList() {
    QListWidget* list = ui_->AdvSmoothImageListBox1;
    list->clear();
    for (const QImage& picture : report_.collection().captureList())
        list->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(picture)), QString()));
}

void ImageCaptureWindow::clearCollection() {
    report_.collection().clear();
    refreshCaptureList();
    report_.refreshPictureList();
}

void ImageCaptureWindow::btnAddImageClick() {
    EventCaptureCollection& collection = report_.collection();
    if (collection.isFull()) {
        dialogs_.showMessage(this, MessageKind::Information, QStringLiteral("Image 4 pictures"));
        return;
    }
    if (!source_)
        return;
    if (collection.isEmpty()) {
        report_.setFirstCapture(source_->gSensorChartPicture(), source_->informationPanel());
        // The map arrives later. Until then, and for good when the recording has no
        // position to show, the report has no map: an earlier capture's map would show
        // another place beside this capture's values.
        report_.setMapPicture(QImage());
        QPointer<EventReportWindow> report(&report_);
        source_->mapSnapshot([report](const QImage& map) {
            if (report)
                report->setMapPicture(map);
        });
    }
    // This window stays out of the pictures while they are taken.
    const double opacity = windowOpacity();
    setWindowOpacity(0.0);
    const QImage front = source_->frontViewPicture();
    const QImage rear = source_->rearViewPicture();
    setWindowOpacity(opacity);

    // The caption reads the panel again: it belongs to this capture, not the first one.
    const InformationPanelValues values = source_->informationPanel();
    const PanelFields::Texts texts = PanelFields::texts(values, locale(), PanelFields::SpeedField::WithUnit);
    const QString caption = EventCaptureCollection::caption(texts.latitude, texts.longitude, texts.speed,
                                                            values.gx_text, values.gy_text, values.gz_text);
    collection.add(front, rear, caption);
    refreshCaptureList();
    report_.refreshPictureList();
}

void ImageCaptureWindow::btnClearImageClick() {
    // The Event Report's fields, chart and map stay until the next first capture.
    clearCollection();
}

void ImageCaptureWindow::btnNextStepClick() {
    report_.show();
    report_.raise();
    report_.activateWindow();
}

} // namespace trevano
