#pragma once

#include "core/reports/EcoReportFigures.h"
#include "render/reports/EcoReportOutput.h"
#include "render/reports/ReportDocument.h"

#include <QDialog>

#include <memory>

namespace Ui {
class EcoReportWindow;
}

namespace trevano {

class EcoCharts;
class UserDialogs;

// The ECO Drive Report window: G-sensor violation statistics over the library, its
// two charts, the printed report and the workbook.
class EcoReportWindow : public QDialog {
    Q_OBJECT
public:
    // program_folder: where blackbox.db is looked for and the chart pictures go (the
    // user's data folder stands in when it cannot be written).
    EcoReportWindow(QWidget* parent, UserDialogs& dialogs, const QString& program_folder);
    ~EcoReportWindow() override;

    Ui::EcoReportWindow& ui() { return *ui_; }
    // The figures of the last Make Report (no files before one).
    const EcoReportFigures& figures() const { return figures_; }
    // The report as the preview shows it now.
    ReportDocument reportDocument() const;

    // Reads this library from now on: a file's path or a server's URL (empty: blackbox.db
    // of the program folder's data folder, as at the start).
    void setLibraryAddress(const QString& library_address) { library_address_ = library_address; }

public slots:
    void FormShow();
    void btnMakeReportClick();
    void btnDPPreviewClick();
    void btnDPWriteExcelClick();
    void btnDPCloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormClose();
    QString databasePath() const;
    std::array<double, kEcoAxisCount> thresholds() const;
    EcoReportInputs inputs() const;
    // Whether the library is there; tells the user when it is not.
    bool databaseExists();

    std::unique_ptr<Ui::EcoReportWindow> ui_;
    UserDialogs& dialogs_;
    QString program_folder_;
    QString library_address_;
    std::unique_ptr<EcoCharts> charts_;
    EcoReportFigures figures_;
};

} // namespace trevano
