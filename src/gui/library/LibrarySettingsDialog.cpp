/*
 * Shows a LibrarySetting in the dialog's controls, tests the shown address on the global thread
 * pool, and on OK checks the URL and the path rules before saving them to the preferences. The
 * test's worker and the dialog share a PendingResult. The worker queues showReport only while the
 * dialog pointer in it is set, and the destructor clears that pointer under the same mutex.
 * testing_ allows one test at a time: it is set when a test starts and cleared only when a report
 * is shown.
 */
#include "gui/library/LibrarySettingsDialog.h"

#include "core/library/LibraryAddress.h"
#include "gui/common/UserDialogs.h"

#include "ui_LibrarySettingsDialog.h"

#include <QDir>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>

#include <mutex>
#include <utility>

namespace trevano {

// The mutex orders the worker's read of dialog against the destructor's clearing of it.
struct LibrarySettingsDialog::PendingResult {
    std::mutex mutex;
    LibrarySettingsDialog* dialog = nullptr;
};

LibrarySettingsDialog::LibrarySettingsDialog(UserDialogs& dialogs, LibrarySetting current, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::LibrarySettingsDialog>())
    , dialogs_(dialogs)
    , setting_(std::move(current))
    , pending_(std::make_shared<PendingResult>()) {
    ui_->setupUi(this);
    // Each test's lambda copies the shared_ptr, so this block outlives the dialog while a test
    // still runs.
    pending_->dialog = this;
    connect(ui_->btnsLibrary, &QDialogButtonBox::accepted, this, &LibrarySettingsDialog::accept);
    connect(ui_->btnsLibrary, &QDialogButtonBox::rejected, this, &LibrarySettingsDialog::reject);
    connect(ui_->btnTestConnection, &QPushButton::clicked, this,
            &LibrarySettingsDialog::btnTestConnectionClick);
    connect(ui_->rbtLibraryFile, &QRadioButton::toggled, this, &LibrarySettingsDialog::updateEnabled);
    connect(ui_->rbtLibraryServer, &QRadioButton::toggled, this, &LibrarySettingsDialog::updateEnabled);
    // Checking a radio button emits toggled, which calls updateEnabled, so the enabling follows
    // the shown setting.
    showSetting(setting_);
}

LibrarySettingsDialog::~LibrarySettingsDialog() {
    // A worker that already holds the lock finishes queueing before the pointer is cleared. Any
    // worker after that sees null and drops its report.
    const std::lock_guard lock(pending_->mutex);
    pending_->dialog = nullptr;
}

void LibrarySettingsDialog::showSetting(const LibrarySetting& setting) {
    ui_->rbtLibraryServer->setChecked(setting.isServer());
    // Both buttons are set, so the file button is checked whenever the setting is not a server.
    ui_->rbtLibraryFile->setChecked(!setting.isServer());
    ui_->lblLibraryFile->setText(QDir::toNativeSeparators(setting.file_path));
    ui_->edtLibraryUrl->setText(setting.server_url);
    // One rule per line, the form accept reads back with pathMapFromLines.
    ui_->edtPathMap->setPlainText(LibrarySetting::pathMapLines(setting.path_map).join(QLatin1Char('\n')));
    ui_->lblConnectionResult->clear();
    updateEnabled();
}

void LibrarySettingsDialog::updateEnabled() {
    ui_->edtLibraryUrl->setEnabled(ui_->rbtLibraryServer->isChecked());
    ui_->btnTestConnection->setEnabled(!testing_);
}

QString LibrarySettingsDialog::shownAddress() const {
    // With the file chosen, the test uses the setting's file path, whatever the URL box holds.
    return ui_->rbtLibraryServer->isChecked() ? ui_->edtLibraryUrl->text().trimmed() : setting_.file_path;
}

void LibrarySettingsDialog::btnTestConnectionClick() {
    if (testing_)
        return;
    const QString address = shownAddress();
    if (address.isEmpty()) {
        showReport({false, DatabaseProblem::BadAddress,
                    tr("Type the server's address first, such as postgresql://user@host/database."), false});
        return;
    }
    // Disables the button until showReport clears testing_ on the UI thread.
    testing_ = true;
    updateEnabled();
    // The parse only supplies displayText for the status line; the worker gets the raw address.
    const LibraryAddress parsed = LibraryAddress::parse(address);
    ui_->lblConnectionResult->setText(tr("Looking at %1…").arg(parsed.displayText()));
    // libpq waits for a server that does not answer up to its connect timeout: the test
    // runs beside the window, which stays usable, and reports back on the UI thread.
    QThreadPool::globalInstance()->start([pending = pending_, address] {
        const LibraryConnectionReport report = LibraryConnectionTest::run(address);
        const std::lock_guard lock(pending->mutex);
        // The dialog is the context of the queued call, so Qt drops the call if the dialog is
        // destroyed before it runs.
        if (pending->dialog)
            QMetaObject::invokeMethod(
                pending->dialog, [dialog = pending->dialog, report] { dialog->showReport(report); },
                Qt::QueuedConnection);
    });
}

void LibrarySettingsDialog::showReport(const LibraryConnectionReport& report) {
    testing_ = false;
    updateEnabled();
    // The sentence names the file or the server, never a password; it is shown as text.
    ui_->lblConnectionResult->setText(report.sentence);
    // A failed test shows in red; a passing one clears the style.
    ui_->lblConnectionResult->setStyleSheet(report.ok ? QString() : QStringLiteral("color: #b00020;"));
    emit connectionTested(report.ok, report.sentence);
}

void LibrarySettingsDialog::accept() {
    // file_path comes unchanged from setting_; the dialog only shows it.
    LibrarySetting chosen = setting_;
    chosen.store =
        ui_->rbtLibraryServer->isChecked() ? LibraryStoreChoice::Server : LibraryStoreChoice::ThisComputer;
    chosen.server_url = ui_->edtLibraryUrl->text().trimmed();
    if (!chosen.server_url.isEmpty() || chosen.isServer()) {
        const LibraryAddress address = LibraryAddress::parse(chosen.server_url);
        QString problem;
        if (chosen.server_url.isEmpty())
            problem = tr("Type the server's address, such as postgresql://user@host/database.");
        else if (!address.problem().isEmpty())
            problem = address.problem();
        else if (!address.isServer())
            // Not echoed: text typed without the scheme may still hold a password.
            problem = tr("A server's address starts with postgresql://, such as "
                         "postgresql://user@host/database.");
        if (!problem.isEmpty()) {
            // Returning leaves the dialog open and setting_ untouched.
            dialogs_.showMessage(this, MessageKind::Warning, problem);
            return;
        }
    }
    QString bad_line;
    chosen.path_map =
        LibrarySetting::pathMapFromLines(ui_->edtPathMap->toPlainText().split(QLatin1Char('\n')), &bad_line);
    // bad_line is written only on failure, so an empty one means every rule read.
    if (!bad_line.isEmpty()) {
        dialogs_.showMessage(this, MessageKind::Warning,
                             tr("The shared folder's rule \"%1\" does not read: write the library's folder, "
                                "\"=\", and this computer's folder, such as /srv/fleet=/mnt/fleet.")
                                 .arg(bad_line));
        return;
    }
    // save can still refuse the URL; nothing in the preferences changed in that case.
    if (!chosen.save()) {
        dialogs_.showMessage(this, MessageKind::Error,
                             tr("The library's address could not be kept in the settings."));
        return;
    }
    // setting_ changes only after a successful save, so setting() shows the new choice only after
    // OK.
    setting_ = chosen;
    QDialog::accept();
}

} // namespace trevano
