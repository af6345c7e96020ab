#pragma once

#include "gui/common/UserDialogs.h"

#include <QDialog>
#include <QList>
#include <QQueue>
#include <QStringList>
#include <functional>

namespace trevano {

// Test answer to the dialog seam: file and folder dialogs take their answers from
// queues (empty queue = the user cancelled), questions from a queue of buttons
// (empty = the default button), modal windows from a callback (default: Rejected
// without showing). Every message and every request is recorded.
class ScriptedUserDialogs final : public UserDialogs {
public:
    struct Message {
        MessageKind kind;
        QString text;
    };
    struct FileRequest {
        QString kind; // "open", "save" or "folder"
        QString caption;
        QString directory_or_proposed_path;
        QString filter;
    };

    QQueue<QString> file_answers;            // for openFileName and saveFileName
    QQueue<QString> selected_filter_answers; // optional, for the chosen filter
    QQueue<QString> folder_answers;
    QQueue<QMessageBox::StandardButton> question_answers;
    QQueue<QString> text_answers; // for askText; empty queue = cancelled
    std::function<int(QDialog*)> modal_handler;

    QList<Message> messages;
    QStringList questions;
    QStringList text_questions; // the labels askText showed
    QList<FileRequest> file_requests;
    QList<QDialog*> modal_dialogs;

    // Runs the action and answers the print preview it opens: that preview's title, or ""
    // when it opened none. The handler is cleared afterwards.
    QString printPreviewTitleOf(const std::function<void()>& action) {
        QString title;
        modal_handler = [&title](QDialog* dialog) {
            if (dialog->inherits("QPrintPreviewDialog"))
                title = dialog->windowTitle();
            return 0;
        };
        action();
        modal_handler = nullptr;
        return title;
    }

    QStringList messageTexts() const {
        QStringList texts;
        for (const auto& message : messages)
            texts << message.text;
        return texts;
    }

    QString openFileName(QWidget*, const QString& caption, const QString& directory, const QString& filter,
                         QString* selected_filter) override {
        file_requests.append({QStringLiteral("open"), caption, directory, filter});
        return nextFile(selected_filter);
    }
    QString saveFileName(QWidget*, const QString& caption, const QString& proposed_path,
                         const QString& filter, QString* selected_filter) override {
        file_requests.append({QStringLiteral("save"), caption, proposed_path, filter});
        return nextFile(selected_filter);
    }
    QString existingDirectory(QWidget*, const QString& caption, const QString& directory) override {
        file_requests.append({QStringLiteral("folder"), caption, directory, QString()});
        return folder_answers.isEmpty() ? QString() : folder_answers.dequeue();
    }
    void showMessage(QWidget*, MessageKind kind, const QString& text) override {
        messages.append({kind, text});
    }
    QMessageBox::StandardButton ask(QWidget*, const QString& text, QMessageBox::StandardButtons,
                                    QMessageBox::StandardButton default_button) override {
        questions << text;
        return question_answers.isEmpty() ? default_button : question_answers.dequeue();
    }
    std::optional<QString> askText(QWidget*, const QString&, const QString& label, const QString&) override {
        text_questions << label;
        if (text_answers.isEmpty())
            return std::nullopt;
        return text_answers.dequeue();
    }
    int runModal(QDialog* dialog) override {
        modal_dialogs << dialog;
        return modal_handler ? modal_handler(dialog) : 0;
    }

private:
    QString nextFile(QString* selected_filter) {
        if (selected_filter && !selected_filter_answers.isEmpty())
            *selected_filter = selected_filter_answers.dequeue();
        return file_answers.isEmpty() ? QString() : file_answers.dequeue();
    }
};

} // namespace trevano
