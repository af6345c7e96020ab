#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "core/library/LibraryLocation.h"
#include "gui/library/LibraryController.h"
#include "gui/library/SearchPage.h"
#include "gui/sensor/InfoPage.h"
#include "ui_AboutBox.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"
#include "ui_SearchPage.h"

#include "ScriptedUserDialogs.h"
#include "TestPaths.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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
        QTest::newRow("trip") << "Ctrl+T"
                              << "play the chosen row's trip";
        QTest::newRow("events") << "N / Shift+N"
                                << "next / previous driving event";
        QTest::newRow("marks") << "I / O"
                               << "mark the clip's start / end";
        QTest::newRow("export") << "Ctrl+E"
                                << "export the marked clip";
        QTest::newRow("places") << "Ctrl+L"
                                << "named places";
        QTest::newRow("full screen") << "F11 / Esc"
                                     << "full screen / back";
        QTest::newRow("data shift") << "Ctrl+[ / Ctrl+]"
                                    << "data 0.1 s earlier / later";
        QTest::newRow("data shift by seconds") << "Ctrl+Shift+[ / ]"
                                               << "data 1 s earlier / later";
    }

    void f1ShowsTheKeyboardShortcuts() {
        QFETCH(QString, keys);
        QFETCH(QString, action);

        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
        MainWindow& main = windows.main();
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
        // Every line shows: none is cut off at the bottom of the box's labels.
        QVERIFY2(ui.ShortcutKeys->height() >= ui.ShortcutKeys->fontMetrics().lineSpacing() * key_lines.size(),
                 qPrintable(QString::number(ui.ShortcutKeys->height())));

        // The "?" button opens the same box.
        main.ui().btnHelp->click();
        QCOMPARE(dialogs.modal_dialogs.size(), 2);
        QCOMPARE(dialogs.modal_dialogs.last(), static_cast<QDialog*>(&windows.about()));
    }

    void dropScansAFolderOrPlaysARecording_data() {
        QTest::addColumn<QString>("dropped"); // "folder", "recording" or "text file"
        QTest::addColumn<bool>("on_list");    // dropped on the file list rather than the window's chrome

        QTest::newRow("folder on the window") << "folder" << false;
        QTest::newRow("folder on the empty list") << "folder" << true;
        QTest::newRow("recording on the window") << "recording" << false;
        QTest::newRow("recording on the list") << "recording" << true;
        QTest::newRow("other file") << "text file" << false;
    }

    void dropScansAFolderOrPlaysARecording() {
        QFETCH(QString, dropped);
        QFETCH(bool, on_list);

        QTemporaryDir dir;
        const QString card = dir.filePath("card");
        QVERIFY(QDir().mkpath(card + "/DCIM"));
        for (const char* name : {"rec_141023_100000_1.mp4", "evt_141023_100100_1.mp4"}) {
            QFile file(card + "/DCIM/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("recording");
        }
        const QString path = dropped == QLatin1String("folder")      ? card
                             : dropped == QLatin1String("recording") ? card + "/DCIM/rec_141023_100000_1.mp4"
                                                                     : dir.filePath("notes.txt");
        if (dropped == QLatin1String("text file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
        MainWindow& main = windows.main();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget* target =
            on_list ? main.searchPage().ui().asgrdFileList->viewport() : static_cast<QWidget*>(&main);
        const QPoint at = target->rect().center();

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), dropped != QLatin1String("text file"));
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);

        auto* list = main.searchPage().ui().asgrdFileList;
        auto* current_file = main.infoPage().ui().lblInfo_CurrentFile;
        if (dropped == QLatin1String("folder")) {
            // Listed as "Folder" lists it.
            QCOMPARE(list->rowCount(), 2);
            QCOMPARE(current_file->text(), QString());
        } else if (dropped == QLatin1String("recording")) {
            // Opened as File Open opens it: named on the information page, which comes up.
            QCOMPARE(current_file->text(), QStringLiteral("rec_141023_100000_1.mp4"));
            QCOMPARE(main.ui().tabSearchInfo->currentIndex(), 1);
            QCOMPARE(list->rowCount(), 0);
        } else {
            QCOMPARE(list->rowCount(), 0);
            QCOMPARE(current_file->text(), QString());
            QCOMPARE(main.ui().tabSearchInfo->currentIndex(), 0);
        }
    }

    void playWithNothingCheckedSaysWhy() {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("DCIM")));
        QFile file(dir.filePath("DCIM/rec_141023_100000_1.mp4"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("recording");
        file.close();

        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
        MainWindow& main = windows.main();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        windows.controllers().openFromCommandLine(dir.path());
        QCOMPARE(main.searchPage().ui().asgrdFileList->rowCount(), 1);
        QTest::mouseClick(main.ui().btnCtrlPlay, Qt::LeftButton);
        const QString status = main.searchPage().ui().lblStatus->text();
        QVERIFY2(status.startsWith(QStringLiteral(
                     "Play plays only checked rows, and none is checked: check the rows first.")),
                 qPrintable(status));
        // Nothing else happens: no recording opens and the search page stays in front.
        QCOMPARE(main.infoPage().ui().lblInfo_CurrentFile->text(), QString());
        QCOMPARE(main.ui().tabSearchInfo->currentIndex(), 0);
    }
};

QTEST_MAIN(TestMainWindowGuide)
#include "tst_main_window_guide.moc"
