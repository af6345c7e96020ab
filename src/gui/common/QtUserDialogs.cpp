#include "gui/common/QtUserDialogs.h"

#include "core/common/DisplayName.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>

namespace trevano {

namespace {

// The window a dialog is shown over. Style-sheet rules reach every widget below the one
// that sets them, child windows included, so a dialog parented to a page of the dark
// main window (the search and information pages) would take the page's light label
// colours onto its own light background. Below the window itself no such rule applies.
QWidget* owningWindow(QWidget* parent) {
    return parent ? parent->window() : nullptr;
}

} // namespace

QString QtUserDialogs::openFileName(QWidget* parent, const QString& caption, const QString& directory,
                                    const QString& filter, QString* selected_filter) {
    parent = owningWindow(parent);
    return QFileDialog::getOpenFileName(parent, caption, directory, filter, selected_filter);
}

QString QtUserDialogs::saveFileName(QWidget* parent, const QString& caption, const QString& proposed_path,
                                    const QString& filter, QString* selected_filter) {
    parent = owningWindow(parent);
    return QFileDialog::getSaveFileName(parent, caption, proposed_path, filter, selected_filter);
}

QString QtUserDialogs::existingDirectory(QWidget* parent, const QString& caption, const QString& directory) {
    parent = owningWindow(parent);
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

// Messages quote names and reasons read from files. They are shown as plain text, never
// guessed to be markup, and with the characters that could disguise a name made visible.
void QtUserDialogs::showMessage(QWidget* parent, MessageKind kind, const QString& text) {
    parent = owningWindow(parent);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case MessageKind::Information:
        icon = QMessageBox::Information;
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        break;
    case MessageKind::Plain:
        break;
    }
    QMessageBox box(icon, QApplication::applicationName(), DisplayName::multiLine(text), QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QMessageBox::StandardButton QtUserDialogs::ask(QWidget* parent, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton default_button) {
    parent = owningWindow(parent);
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), DisplayName::multiLine(text),
                    buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (default_button != QMessageBox::NoButton)
        box.setDefaultButton(default_button);
    // As QMessageBox::question answers: a box closed without a button is a cancel.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

std::optional<QString> QtUserDialogs::askText(QWidget* parent, const QString& caption, const QString& label,
                                              const QString& proposed) {
    QInputDialog dialog(owningWindow(parent));
    dialog.setWindowTitle(caption);
    dialog.setInputMode(QInputDialog::TextInput);
    // The label may hold a folder's or a vehicle's name: text, never markup.
    dialog.setLabelText(DisplayName::multiLine(label));
    if (auto* shown = dialog.findChild<QLabel*>())
        shown->setTextFormat(Qt::PlainText);
    dialog.setTextValue(proposed);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

int QtUserDialogs::runModal(QDialog* dialog) {
    return dialog->exec();
}

} // namespace trevano
