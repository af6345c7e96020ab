#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutBox;
}

namespace trevano {

class SkinLibrary;

// Product name and version, where the library files are and the keyboard shortcuts.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    // A key (as the box names it) and what it does.
    struct Shortcut {
        const char* keys;
        const char* action;
    };
    // The main window's keys, as the box lists them.
    static const QList<Shortcut>& shortcuts();

    explicit AboutBox(const SkinLibrary& skin, QWidget* parent = nullptr);
    ~AboutBox() override;

    Ui::AboutBox& ui() { return *ui_; }
    void setLibraryPaths(const QString& database_path, const QString& trace_path);

private:
    std::unique_ptr<Ui::AboutBox> ui_;
};

} // namespace trevano
