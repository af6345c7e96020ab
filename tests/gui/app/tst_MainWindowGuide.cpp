#include "core/library/LibraryLocation.h"
#include "gui/app/MainWindowControllers.h"
#include "gui/app/ProgramWindows.h"
#include "gui/common/ScriptedUserDialogs.h"
#include "gui/library/LibraryController.h"
#include "ui_TAboutBox.h"
#include "ui_TfrmMain.h"

#include "TestPaths.h"

#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

using namespace trevano;

// What the main window tells a new user: where the library is, which keys there are.
class TestMainWindowGuide : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void aboutBoxNamesTheLibraryFiles() {
        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
        const QString folder = LibraryLocation::userDataFolder();
        QVERIFY2(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)),
                 qPrintable(folder));
        QCOMPARE(windows.controllers().library().databasePath(), QDir(folder).filePath("blackbox.db"));
        auto& ui = windows.about().ui();
        QCOMPARE(ui.LibraryPath->text(), QDir::toNativeSeparators(QDir(folder).filePath("blackbox.db")));
        QCOMPARE(ui.TracePath->text(), QDir::toNativeSeparators(QDir(folder).filePath("trace.kml")));
        // A path is shown as it is, never read as markup.
        QCOMPARE(ui.LibraryPath->textFormat(), Qt::PlainText);
        QCOMPARE(ui.TracePath->textFormat(), Qt::PlainText);
        QVERIFY(dialogs.messages.isEmpty());
    }

    void f1ShowsTheKeyboardShortcuts_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("action");
        // The keys the README lists.
        QTest::newRow("play") << "Space"
                              << "play / pause";
        QTest::newRow("seek") << "Left / Right"
                              << "back / forward 5 s";
        QTest::newRow("frame") << ", / ."
                               << "frame back / forward (paused)";
        QTest::newRow("file") << "Page Up / Page Down"
                              << "previous / next file";
        QTest::newRow("speed") << "[ / ]"
                               << "slower / faster (50-150 %)";
    }

    void f1ShowsTheKeyboardShortcuts() {
        QFETCH(QString, keys);
        QFETCH(QString, action);

        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
        TfrmMain& main = windows.main();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::keyClick(&main, Qt::Key_F1);
        QCOMPARE(dialogs.modal_dialogs.size(), 1);
        QCOMPARE(dialogs.modal_dialogs.first(), static_cast<QDialog*>(&windows.about()));

        // Each key on the same line as what it does.
        auto& ui = windows.about().ui();
        const QStringList key_lines = ui.ShortcutKeys->text().split('\n');
        const QStringList action_lines = ui.ShortcutActions->text().split('\n');
        QCOMPARE(key_lines.size(), action_lines.size());
        const qsizetype line = key_lines.indexOf(keys);
        QVERIFY2(line >= 0, qPrintable(ui.ShortcutKeys->text()));
        QCOMPARE(action_lines[line], action);

        // The "?" button opens the same box.
        main.ui().btnHelp->click();
        QCOMPARE(dialogs.modal_dialogs.size(), 2);
        QCOMPARE(dialogs.modal_dialogs.last(), static_cast<QDialog*>(&windows.about()));
    }
};

QTEST_MAIN(TestMainWindowGuide)
#include "tst_MainWindowGuide.moc"
