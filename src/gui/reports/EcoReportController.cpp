#include "gui/reports/EcoReportController.h"

#include "gui/common/UserDialogs.h"
#include "gui/reports/EcoReportWindow.h"

namespace trevano {

EcoReportController::EcoReportController(WindowOnDemand<EcoReportWindow>& window, UserDialogs& dialogs,
                                         QObject* parent)
    : QObject(parent)
    , window_(window)
    , dialogs_(dialogs) {}

void EcoReportController::btnMDataPrintClick() {
    // Each opening starts from zeroed charts and the headings, with the typed inputs kept.
    EcoReportWindow& window = window_.get();
    window.FormShow();
    dialogs_.runModal(&window);
}

} // namespace trevano
