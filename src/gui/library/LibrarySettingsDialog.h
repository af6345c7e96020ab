#pragma once

#include "core/library/LibraryConnectionTest.h"
#include "gui/library/LibrarySetting.h"

#include <QDialog>

#include <memory>

namespace Ui {
class LibrarySettingsDialog;
}

namespace trevano {

class UserDialogs;

// The Library setting: the file on this computer, or a library on a server (its URL),
// with "Test connection", which looks at the shown address on a worker thread and says in
// words what it found (the window stays usable meanwhile; libpq's connect timeout ends a
// test of a server that does not answer); and the shared folders' rules. OK keeps the
// setting in the preferences; an address that cannot be used (one holding a password, one
// that does not read) or a rule that does not read is explained and the dialog stays open.
class LibrarySettingsDialog : public QDialog {
    Q_OBJECT

public:
    LibrarySettingsDialog(UserDialogs& dialogs, LibrarySetting current, QWidget* parent = nullptr);
    ~LibrarySettingsDialog() override;

    Ui::LibrarySettingsDialog& ui() { return *ui_; }
    // The setting as accepted (after OK), or as given while the dialog is open.
    const LibrarySetting& setting() const { return setting_; }
    // Whether a test of the connection is running.
    bool testing() const { return testing_; }

public slots:
    void btnTestConnectionClick();
    void accept() override;

signals:
    // A test ended; its sentence is shown (ok: the library can be used).
    void connectionTested(bool ok, const QString& sentence);

private:
    struct PendingResult;
    void showSetting(const LibrarySetting& setting);
    void updateEnabled();
    QString shownAddress() const;
    void showReport(const LibraryConnectionReport& report);

    std::unique_ptr<Ui::LibrarySettingsDialog> ui_;
    UserDialogs& dialogs_;
    LibrarySetting setting_;
    bool testing_ = false;
    // Shared with a running test: the dialog leaves it when it goes, so a test that ends
    // later reports to no one.
    std::shared_ptr<PendingResult> pending_;
};

} // namespace trevano
