#include "gui/common/QtUserDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>

namespace trevano {

QString QtUserDialogs::openFileName(QWidget* parent, const QString& caption, const QString& directory,
                                    const QString& filter, QString* selected_filter) {
    return QFileDialog::getOpenFileName(parent, caption, directory, filter, selected_filter);
}

QString QtUserDialogs::saveFileName(QWidget* parent, const QString& caption, const QString& proposed_path,
                                    const QString& filter, QString* selected_filter) {
    return QFileDialog::getSaveFileName(parent, caption, proposed_path, filter, selected_filter);
}

QString QtUserDialogs::existingDirectory(QWidget* parent, const QString& caption, const QString& directory) {
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

void QtUserDialogs::showMessage(QWidget* parent, MessageKind kind, const QString& text) {
    const QString title = QApplication::applicationName();
    switch (kind) {
    case MessageKind::Information:
        QMessageBox::information(parent, title, text);
        break;
    case MessageKind::Warning:
        QMessageBox::warning(parent, title, text);
        break;
    case MessageKind::Error:
        QMessageBox::critical(parent, title, text);
        break;
    case MessageKind::Plain: {
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
        box.exec();
        break;
    }
    }
}

QMessageBox::StandardButton QtUserDialogs::ask(QWidget* parent, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton default_button) {
    return QMessageBox::question(parent, QApplication::applicationName(), text, buttons, default_button);
}

int QtUserDialogs::runModal(QDialog* dialog) {
    return dialog->exec();
}

} // namespace trevano
