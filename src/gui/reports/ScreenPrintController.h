#pragma once

#include <QObject>

namespace trevano {

class ReportSourceProvider;
class ScreenPrintWindow;
class UserDialogs;

// The main window's "Screen Print" button: takes every view as displayed, the
// information panel's values and the map into the Screen Print window and shows it
// modally.
class ScreenPrintController : public QObject {
    Q_OBJECT
public:
    ScreenPrintController(ScreenPrintWindow& window, ReportSourceProvider& source, UserDialogs& dialogs,
                          QObject* parent = nullptr);

public slots:
    void btnMImagePrintClick();

private:
    ScreenPrintWindow& window_;
    ReportSourceProvider& source_;
    UserDialogs& dialogs_;
};

} // namespace trevano
