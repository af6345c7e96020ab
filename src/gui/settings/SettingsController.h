#pragma once

#include "gui/common/WindowOnDemand.h"
#include "gui/settings/ConfigFileDialog.h"

#include <QObject>

namespace trevano {

class SettingsWindow;
class UserDialogs;

// The Setting button's road: ask for a configuration file, load it, show the Settings
// window modally; the window saves on Apply.
class SettingsController : public QObject {
    Q_OBJECT

public:
    // window: the Settings window, made when first opened.
    SettingsController(UserDialogs& dialogs, WindowOnDemand<SettingsWindow>& window, QObject* parent = nullptr);

    const ConfigFileDialog& openDialog() const { return dlgOpenConfig_; }

public slots:
    void btnMSettingClick();

private:
    UserDialogs& dialogs_;
    WindowOnDemand<SettingsWindow>& window_;
    ConfigFileDialog dlgOpenConfig_;
};

} // namespace trevano
