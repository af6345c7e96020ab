#pragma once

#include "gui/common/UserDialogs.h"

namespace trevano {

// The real dialogs of the desktop.
class QtUserDialogs final : public UserDialogs {
public:
    QString openFileName(QWidget* parent, const QString& caption, const QString& directory,
                         const QString& filter, QString* selected_filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& proposed_path,
                         const QString& filter, QString* selected_filter) override;
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& directory) override;
    void showMessage(QWidget* parent, MessageKind kind, const QString& text) override;
    QMessageBox::StandardButton ask(QWidget* parent, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton default_button) override;
    std::optional<QString> askText(QWidget* parent, const QString& caption, const QString& label,
                                   const QString& proposed) override;
    int runModal(QDialog* dialog) override;
};

} // namespace trevano
