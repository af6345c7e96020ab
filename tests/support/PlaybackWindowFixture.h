#pragma once

// The whole main window with its controllers wired as the program wires them, for tests
// that link trevano_app and play recordings through the real window. A test that includes
// this also includes "ui_InfoPage.h" and "ui_MainWindow.h" itself: uic runs for the forms a
// test's own sources name.

#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "gui/playback/PlaybackController.h"
#include "gui/playback/VideoView.h"
#include "gui/sensor/InfoPage.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"

#include "ScriptedUserDialogs.h"
#include "TestPaths.h"

#include <QDateTime>
#include <QTest>
#include <QToolButton>

namespace trevano::test {

// The start of the tests' recordings: a minute of 2014-10-23 12:xx.
inline QDateTime at(int minute) {
    return QDateTime(QDate(2014, 10, 23), QTime(12, minute, 0));
}

struct PlaybackWindow {
    ScriptedUserDialogs dialogs;
    ProgramWindows windows{MainWindowServices{dialogs, skinBundlePath(), [] { return false; }}};

    PlaybackWindow() {
        windows.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&windows.main()));
    }
    Ui::MainWindow& ui() { return windows.main().ui(); }
    Ui::InfoPage& info() { return windows.main().infoPage().ui(); }
    MainWindowControllers& controllers() { return windows.controllers(); }
    PlaybackController& playback() { return controllers().playback(); }
    VideoView& frontView() { return windows.main().mainView(); }
    VideoView& rearView() { return windows.main().subView(); }
    int progress() { return info().trbarProgress->value(); }
    bool showsPlay() { return !ui().btnCtrlPlay->isHidden() && ui().btnCtrlPause->isHidden(); }
};

} // namespace trevano::test
