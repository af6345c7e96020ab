#pragma once

#include <QObject>

namespace trevano {

class EcoReportWindow;
class UserDialogs;

// The main window's "Data Print" button: opens the ECO Drive Report window modally.
class EcoReportController : public QObject {
    Q_OBJECT
public:
    EcoReportController(EcoReportWindow& window, UserDialogs& dialogs, QObject* parent = nullptr);

public slots:
    void btnMDataPrintClick();

private:
    EcoReportWindow& window_;
    UserDialogs& dialogs_;
};

} // namespace trevano
