#pragma once

#include "gui/common/WindowOnDemand.h"

#include <QObject>

namespace trevano {

class EcoReportWindow;
class UserDialogs;

// The main window's "Data Print" button: opens the ECO Drive Report window modally.
class EcoReportController : public QObject {
    Q_OBJECT
public:
    // window: the report's window, made when first opened.
    EcoReportController(WindowOnDemand<EcoReportWindow>& window, UserDialogs& dialogs, QObject* parent = nullptr);

public slots:
    void btnMDataPrintClick();

private:
    WindowOnDemand<EcoReportWindow>& window_;
    UserDialogs& dialogs_;
};

} // namespace trevano
