#include "gui/reports/EcoReportWindow.h"

#include "core/library/DatabaseError.h"
#include "core/library/Library.h"
#include "core/library/LibraryAddress.h"
#include "core/library/LibraryLocation.h"
#include "core/library/LibraryMessages.h"
#include "core/reports/EcoResultText.h"
#include "core/reports/ReportFileError.h"
#include "core/reports/ReportNumberText.h"
#include "gui/common/BusyCursor.h"
#include "gui/common/UserDialogs.h"
#include "gui/reports/EcoCharts.h"
#include "gui/reports/ReportPreview.h"
#include "render/reports/EcoReportLayout.h"

#include "ui_EcoReportWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QShowEvent>

namespace trevano {

EcoReportWindow::EcoReportWindow(QWidget* parent, UserDialogs& dialogs, const QString& program_folder)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::EcoReportWindow>())
    , dialogs_(dialogs)
    , program_folder_(program_folder) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    charts_ = std::make_unique<EcoCharts>(*ui_->Chart1, *ui_->Chart2);
    connect(ui_->btnMakeReport, &QPushButton::clicked, this, &EcoReportWindow::btnMakeReportClick);
    connect(ui_->btnDPPreview, &QPushButton::clicked, this, &EcoReportWindow::btnDPPreviewClick);
    connect(ui_->btnDPWriteExcel, &QPushButton::clicked, this, &EcoReportWindow::btnDPWriteExcelClick);
    connect(ui_->btnDPClose, &QPushButton::clicked, this, &EcoReportWindow::btnDPCloseClick);
    FormShow();
}

EcoReportWindow::~EcoReportWindow() = default;

void EcoReportWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void EcoReportWindow::done(int result) {
    FormClose();
    QDialog::done(result);
}

void EcoReportWindow::FormShow() {
    charts_->reset();
    ui_->memResult->setPlainText(EcoResultText::headings().join(QLatin1Char('\n')));
    figures_ = EcoReportFigures();
}

void EcoReportWindow::FormClose() {
    figures_ = EcoReportFigures();
}

void EcoReportWindow::btnDPCloseClick() {
    reject();
}

QString EcoReportWindow::databasePath() const {
    return library_address_.isEmpty() ? LibraryLocation::databasePath(program_folder_) : library_address_;
}

std::array<double, kEcoAxisCount> EcoReportWindow::thresholds() const {
    return {ui_->sedtGX->value(), ui_->sedtGY->value(), ui_->sedtGZ->value()};
}

EcoReportInputs EcoReportWindow::inputs() const {
    return {ui_->edtPlateNumber->text(), ui_->edtDriver->text(), ui_->edtRemark->text()};
}

bool EcoReportWindow::databaseExists() {
    if (LibraryAddress::looksLikeServer(databasePath()) || QFileInfo::exists(databasePath()))
        return true;
    dialogs_.showMessage(this, MessageKind::Information, LibraryMessages::noDatabase());
    return false;
}

void EcoReportWindow::btnMakeReportClick() {
    BusyCursor busy;
    ui_->memReportDesc->setPlainText(EcoResultText::descriptionLines().join(QLatin1Char('\n')));
    ui_->memResult->clear();
    if (!databaseExists())
        return;
    try {
        Library library = Library::open(databasePath());
        if (library.recordingsWithGSensor().isEmpty()) {
            dialogs_.showMessage(this, MessageKind::Information, LibraryMessages::noRows());
            return;
        }
        figures_ = library.ecoFigures(thresholds());
    } catch (const DatabaseError& error) {
        dialogs_.showMessage(this, MessageKind::Error, error.message());
        return;
    }
    ui_->memResult->setPlainText(
        EcoResultText::resultLines(figures_, ReportNumberText::separatorFor(locale()))
            .join(QLatin1Char('\n')));
    charts_->show(figures_);
}

ReportDocument EcoReportWindow::reportDocument() const {
    const QStringList lines = ui_->memResult->toPlainText().split(QLatin1Char('\n'));
    return EcoReportLayout::document(
        EcoReportOutput::reportData(inputs(), lines, figures_, QDateTime::currentDateTime()));
}

void EcoReportWindow::btnDPPreviewClick() {
    ReportPreview::run(dialogs_, this, reportDocument(), QStringLiteral("ECO Drive Report.pdf"));
}

void EcoReportWindow::btnDPWriteExcelClick() {
    if (figures_.isEmpty()) {
        dialogs_.showMessage(this, MessageKind::Information, QStringLiteral("Make Report"));
        return;
    }
    QString path = dialogs_.saveFileName(this, QStringLiteral("Excel"), QString(),
                                         QStringLiteral("Excel Workbook (*.xlsx);;All files (*)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".xlsx");

    BusyCursor busy;
    if (!databaseExists())
        return;
    try {
        // The recording rows are read again, so the workbook lists the library as it is now.
        const EcoReportFigures now = Library::open(databasePath()).ecoFigures(figures_.thresholds_g);
        if (now.isEmpty()) {
            dialogs_.showMessage(this, MessageKind::Information, LibraryMessages::noRows());
            return;
        }
        // The pictures are as large as the window's charts.
        EcoReportOutput::writeWorkbook(path, inputs(), figures_, now.files, ui_->Chart1->viewport()->size(),
                                       LibraryLocation::dataFolder(program_folder_));
    } catch (const DatabaseError& error) {
        dialogs_.showMessage(this, MessageKind::Error, error.message());
    } catch (const ReportFileError& error) {
        dialogs_.showMessage(this, MessageKind::Error, error.message());
    }
}

} // namespace trevano
