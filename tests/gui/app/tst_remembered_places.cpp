#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "gui/library/LibraryController.h"
#include "gui/settings/ConfigFileDialog.h"
#include "ui_MainWindow.h"

#include "ScriptedUserDialogs.h"
#include "TestPaths.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

// What the viewer remembers from one run to the next. Each "run" is a new set of
// windows over the same settings.
class TestRememberedPlaces : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(settings_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_.path());
    }

    void init() {
        // Every test starts as the very first run.
        QDir(settings_.path()).removeRecursively();
        QVERIFY(QDir().mkpath(settings_.path()));
    }

    void folderAndFileOpenStartWhereRecordingsCameFrom() {
        QTemporaryDir card;
        QVERIFY(QDir().mkpath(card.filePath("DCIM")));
        {
            ScriptedUserDialogs dialogs;
            ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
            windows.main().ui().btnMOpen->click(); // cancelled
            dialogs.folder_answers.enqueue(card.filePath("DCIM"));
            windows.controllers().library().btnFolderChoiceClick();
            QCOMPARE(dialogs.file_requests.size(), 2);
            QCOMPARE(dialogs.file_requests[0].directory_or_proposed_path, QDir::homePath());
            QCOMPARE(dialogs.file_requests[1].directory_or_proposed_path, QDir::homePath());
        }
        // The next run.
        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
        QVERIFY(windows.main().state().first_folder);
        windows.controllers().library().btnFolderChoiceClick(); // cancelled
        windows.main().ui().btnMOpen->click();                  // cancelled
        QCOMPARE(dialogs.file_requests.size(), 2);
        QCOMPARE(dialogs.file_requests[0].kind, QStringLiteral("folder"));
        QCOMPARE(dialogs.file_requests[0].directory_or_proposed_path, card.filePath("DCIM"));
        QCOMPARE(dialogs.file_requests[1].kind, QStringLiteral("open"));
        QCOMPARE(dialogs.file_requests[1].directory_or_proposed_path, card.filePath("DCIM"));
        QCOMPARE(dialogs.file_requests[1].filter, QStringLiteral("Data Files (*.3gp *.mp4);;All files (*)"));
    }

    void folderThatIsGoneStartsAtHome() {
        {
            QTemporaryDir card;
            ScriptedUserDialogs dialogs;
            ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
            dialogs.folder_answers.enqueue(card.path());
            windows.controllers().library().btnFolderChoiceClick();
        } // the card is pulled out
        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
        windows.controllers().library().btnFolderChoiceClick();
        QCOMPARE(dialogs.file_requests.size(), 1);
        QCOMPARE(dialogs.file_requests[0].directory_or_proposed_path, QDir::homePath());
    }

    void saveStartsWhereTheConfigurationFileCameFrom() {
        QTemporaryDir card;
        const QString opened = card.filePath("user_setup.cfg");
        ScriptedUserDialogs dialogs;
        {
            ConfigFileDialog open(ConfigFileDialog::Kind::Open, QStringLiteral("Open"), QString());
            ConfigFileDialog save(ConfigFileDialog::Kind::Save, QStringLiteral("Save"), QString());
            QCOMPARE(save.proposedPath(), QStringLiteral("user_setup.cfg"));
            dialogs.file_answers.enqueue(opened);
            QCOMPARE(open.run(dialogs, nullptr), opened);
            // Saving proposes the folder the file came from.
            QCOMPARE(save.proposedPath(), opened);
        }
        // And so does the next run, for opening as well.
        ConfigFileDialog open(ConfigFileDialog::Kind::Open, QStringLiteral("Open"), QString());
        ConfigFileDialog save(ConfigFileDialog::Kind::Save, QStringLiteral("Save"), QString());
        QCOMPARE(open.proposedPath(), opened);
        const QString saved_to = card.filePath("copy/other.cfg");
        QVERIFY(QDir().mkpath(card.filePath("copy")));
        dialogs.file_answers.enqueue(saved_to);
        QCOMPARE(save.run(dialogs, nullptr), saved_to);
        QCOMPARE(save.proposedPath(), saved_to);
        QCOMPARE(open.proposedPath(), card.filePath("copy/user_setup.cfg"));
    }

    void windowComesBackWhereItWas() {
        QPoint moved_to;
        {
            ScriptedUserDialogs dialogs;
            ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
            MainWindow& main = windows.main();
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            moved_to = main.pos() + QPoint(-13, 7);
            main.move(moved_to);
            QTRY_COMPARE(main.pos(), moved_to);
            main.close();
        }
        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
        QCOMPARE(windows.main().pos(), moved_to);

        // A position off every screen (a screen since unplugged) is not used.
        windows.main().move(QPoint(-50000, -50000));
        windows.main().close();
        ScriptedUserDialogs later_dialogs;
        ProgramWindows later(MainWindowServices{later_dialogs, test::skinBundlePath(), [] { return false; }});
        QVERIFY(
            QGuiApplication::primaryScreen()->availableGeometry().contains(later.main().geometry().center()));
    }

private:
    QTemporaryDir settings_;
};

QTEST_MAIN(TestRememberedPlaces)
#include "tst_remembered_places.moc"
