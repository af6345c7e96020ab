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
#include <QSignalSpy>
#include <QStringList>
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

    // Opens the files as the views of one recording, as the opener hands them over, and
    // waits until the layout is applied and every view plays and has shown a picture.
    bool openViewsAndWait(const QStringList& paths) {
        std::vector<ViewSource> views;
        for (const QString& path : paths)
            views.push_back(ViewSource{path, VideoTrackChoice::FirstVideoTrack});
        QSignalSpy laid_out(&playback(), &PlaybackController::layoutRequested);
        if (!playback().openRecording(views))
            return false;
        if (!QTest::qWaitFor([&] { return laid_out.count() > 0; }, 10000))
            return false;
        return QTest::qWaitFor(
            [&] {
                for (int view = 0; view < int(paths.size()); ++view)
                    if (windows.main().view(view).currentFrameTimeMs() < 100)
                        return false;
                return playback().player().state() == PlaybackState::Playing;
            },
            10000);
    }
};

} // namespace trevano::test
