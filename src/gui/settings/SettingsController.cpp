#include "gui/settings/SettingsController.h"

#include "core/settings/SetupInfoFile.h"
#include "gui/common/UserDialogs.h"
#include "gui/settings/SettingsWindow.h"

namespace trevano {

SettingsController::SettingsController(UserDialogs& dialogs, WindowOnDemand<SettingsWindow>& window,
                                       QObject* parent)
    : QObject(parent)
    , dialogs_(dialogs)
    , window_(window)
    , dlgOpenConfig_(ConfigFileDialog::Kind::Open, QStringLiteral("Open Configuration File"),
                     QStringLiteral("user_setup.cfg (*.cfg)")) {}

void SettingsController::btnMSettingClick() {
    SettingsWindow& window = window_.get();
    QWidget* owner = window.parentWidget();
    const QString path = dlgOpenConfig_.run(dialogs_, owner);
    if (path.isEmpty())
        return;
    // A file that cannot give a whole record is reported and the window stays closed
    // with the record it had.
    const auto loaded = SetupInfoFile::load(path);
    if (!loaded.info) {
        dialogs_.showMessage(owner, MessageKind::Error, loaded.error);
        return;
    }
    window.loadRecord(*loaded.info);
    dialogs_.runModal(&window);
}

} // namespace trevano
