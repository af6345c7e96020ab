#pragma once

#include <QObject>

namespace trevano {

class TfrmDataPrint;
class UserDialogs;

// The main window's "Data Print" button: opens the ECO Drive Report window modally.
class EcoReportController : public QObject {
    Q_OBJECT
public:
    EcoReportController(TfrmDataPrint& window, UserDialogs& dialogs, QObject* parent = nullptr);

public slots:
    void btnMDataPrintClick();

private:
    TfrmDataPrint& window_;
    UserDialogs& dialogs_;
};

} // namespace trevano
