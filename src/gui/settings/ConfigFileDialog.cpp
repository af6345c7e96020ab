#include "gui/settings/ConfigFileDialog.h"

#include "gui/common/UserDialogs.h"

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
    if (!path.isEmpty())
        last_path_ = path;
    return path;
}

QString ConfigFileDialog::proposedPath() const {
    return last_path_.isEmpty() ? QString::fromLatin1(kProposedFileName) : last_path_;
}

} // namespace trevano
