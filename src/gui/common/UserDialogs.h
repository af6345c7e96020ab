#pragma once

#include <QMessageBox>
#include <QString>

#include <optional>

class QDialog;
class QWidget;

namespace trevano {

enum class MessageKind { Information, Warning, Error, Plain };

// Everything that asks the user something (file and folder dialogs, message boxes,
// modal windows) goes through this seam, so tests can answer from a script.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // Empty result = cancelled. selected_filter may be null; when given it carries the
    // proposed filter in and the chosen one out.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter, QString* selected_filter = nullptr) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& proposed_path,
                                 const QString& filter, QString* selected_filter = nullptr) = 0;
    virtual QString existingDirectory(QWidget* parent, const QString& caption, const QString& directory) = 0;

    virtual void showMessage(QWidget* parent, MessageKind kind, const QString& text) = 0;
    virtual QMessageBox::StandardButton ask(QWidget* parent, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton default_button) = 0;

    // A line of text from the user (an input dialog): none when cancelled. The label is
    // shown as plain text; proposed is what the line holds at first.
    virtual std::optional<QString> askText(QWidget* parent, const QString& caption, const QString& label,
                                           const QString& proposed) = 0;

    // Shows a window modally and returns its result (QDialog::Accepted / Rejected).
    virtual int runModal(QDialog* dialog) = 0;
};

} // namespace trevano
