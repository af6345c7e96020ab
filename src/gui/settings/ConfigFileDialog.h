#pragma once

#include <QString>

class QWidget;

namespace trevano {

class UserDialogs;

// A file dialog for configuration files that proposes "user_setup.cfg" at first (in the
// folder of the last configuration file opened or saved, remembered between runs) and
// the last file chosen in it afterwards.
class ConfigFileDialog {
public:
    enum class Kind { Open, Save };
    static constexpr const char* kProposedFileName = "user_setup.cfg";

    ConfigFileDialog(Kind kind, QString caption, QString filter);

    // The chosen path, empty when the user cancelled.
    QString run(UserDialogs& dialogs, QWidget* parent);
    QString proposedPath() const;

private:
    Kind kind_;
    QString caption_;
    QString filter_;
    QString last_path_;
};

} // namespace trevano
