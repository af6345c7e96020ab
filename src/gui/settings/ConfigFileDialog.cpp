#include "gui/settings/ConfigFileDialog.h"

#include "gui/common/UserDialogs.h"
#include "gui/common/UserPreferences.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace trevano {

ConfigFileDialog::ConfigFileDialog(Kind kind, QString caption, QString filter)
    : kind_(kind)
    , caption_(std::move(caption))
    , filter_(std::move(filter)) {}

QString ConfigFileDialog::run(UserDialogs& dialogs, QWidget* parent) {
    const QString path = kind_ == Kind::Open
                             ? dialogs.openFileName(parent, caption_, proposedPath(), filter_)
                             : dialogs.saveFileName(parent, caption_, proposedPath(), filter_);
    if (!path.isEmpty()) {
        last_path_ = path;
        UserPreferences::setConfigurationFolder(QFileInfo(path).absolutePath());
    }
    return path;
}

QString ConfigFileDialog::proposedPath() const {
    if (!last_path_.isEmpty())
        return last_path_;
    // The folder the last configuration file came from or went to (this run or an
    // earlier one), so saving starts beside the file that was opened.
    const QString folder = UserPreferences::configurationFolder();
    return folder.isEmpty() ? QString::fromLatin1(kProposedFileName)
                            : QDir(folder).filePath(QLatin1String(kProposedFileName));
}

} // namespace trevano
