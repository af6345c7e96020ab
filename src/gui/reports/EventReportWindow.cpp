#include "gui/reports/EventReportWindow.h"

#include "gui/common/UserDialogs.h"
#include "gui/reports/PanelFields.h"
#include "gui/reports/ReportPreview.h"
#include "render/reports/EventReportLayout.h"
#include "render/reports/ReportStyle.h"

#include "ui_EventReportWindow.h"

#include <QDateTime>
#include <QTextDocument>

namespace trevano {

EventReportWindow::EventReportWindow(QWidget* parent, UserDialogs& dialogs)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::EventReportWindow>())
    , dialogs_(dialogs) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui_->btnPreview, &QPushButton::clicked, this, &EventReportWindow::btnPreviewClick);
    // Until a capture brings a map the box says there is none, as the page does.
    setMapPicture(QImage());
}

EventReportWindow::~EventReportWindow() = default;

void EventReportWindow::setFirstCapture(const QImage& chart, const InformationPanelValues& values) {
    chart_ = chart;
    // Stretched to the picture's width with its proportions kept.
    ui_->imgGSensor->setPixmap(QPixmap::fromImage(chart).scaled(ui_->imgGSensor->size(), Qt::KeepAspectRatio,
                                                                Qt::SmoothTransformation));
    PanelFields::fill(*ui_, values, locale(), PanelFields::SpeedField::WithUnit);
}

void EventReportWindow::setMapPicture(const QImage& map) {
    map_ = map;
    QLabel* label = ui_->imgGoogl;
    if (map.isNull()) {
        label->setText(QLatin1String(EventReportLayout::kNoMapNotice));
        return;
    }
    // The map keeps its shape: the view it was drawn from need not match this box.
    label->setPixmap(QPixmap::fromImage(map).scaled(label->contentsRect().size(), Qt::KeepAspectRatio,
                                                    Qt::SmoothTransformation));
}

void EventReportWindow::refreshPictureList() {
    QListWidget* list = ui_->AdvSmoothImageListBox1;
    list->clear();
    for (const EventReportItem& item : collection_.reportList()) {
        const QString lines = QString(item.caption).replace(QChar(13), QLatin1Char('\n'));
        auto* row = new QListWidgetItem(QIcon(QPixmap::fromImage(item.picture)), lines);
        row->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        // Tooltips guess markup; the caption is shown as the lines it is.
        row->setToolTip(Qt::convertFromPlainText(lines));
        list->addItem(row);
    }
}

ReportDocument EventReportWindow::reportDocument() const {
    EventReportData data;
    data.picChart = chart_;
    data.picGoogle = map_;
    data.pictures = collection_.imageList();
    for (const EventReportItem& item : collection_.reportList())
        data.memos << item.caption;
    data.memPlateNumber = ui_->edtPlateNumber->text();
    data.memDriver = ui_->edtDriver->text();
    data.memRemark = ui_->edtRemark->text();
    data.panel = PanelFields::memos(*ui_);
    data.memPrintDate = ReportStyle::printDate(QDateTime::currentDateTime());
    return EventReportLayout::document(data);
}

void EventReportWindow::btnPreviewClick() {
    ReportPreview::run(dialogs_, this, reportDocument(), QStringLiteral("Event Report.pdf"));
    // The report's pictures are used up; the capture window keeps its list (and stays
    // full) until it is cleared.
    collection_.clearReport();
    refreshPictureList();
    emit reportListEmptied();
    close();
}

} // namespace trevano
