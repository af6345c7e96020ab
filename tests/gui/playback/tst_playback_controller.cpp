/*
 * Tests the playback controller together with the recording opener and the view layout controller,
 * driven through plain widgets, a fake file list and two frame sinks that count what each view
 * shows. Rig builds them in a fixed order: the playback controller takes the window's controls,
 * the layout controller and the opener take it by reference, and only then are the playback hooks
 * set, because they call back into the opener. The opener's sensor-track hook only records each
 * path, so `extracted` tells which recordings were opened and in what order. The players open
 * last, with the front view drawing into the main sink and the rear view into the sub sink.
 */
#include "gui/app/AppState.h"
#include "gui/common/SkinLibrary.h"
#include "gui/playback/FileListAccess.h"
#include "gui/playback/PlaybackController.h"
#include "gui/playback/RecordingOpener.h"
#include "gui/playback/ViewLayoutController.h"

#include "CountingFrameSink.h"
#include "RecordingFixtures.h"
#include "ScriptedUserDialogs.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QLCDNumber>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace trevano;

namespace {

// A file list of recordings in one folder; '.' in the check pattern clears a row's check box.
class FakeFileList final : public FileListAccess {
public:
    QStringList names;
    QString folder_path;
    QList<bool> checked;
    int selected_row = -1;

    // Row 0 is a header, so the names start at row 1; three names give four rows.
    int rowCount() const override { return static_cast<int>(names.size()) + 1; }
    // QList::value returns an empty string out of range, so the header row and rows past the end
    // read as rows with no name.
    QString fileName(int row) const override { return names.value(row - 1); }
    QString folder(int) const override { return folder_path; }
    // Out-of-range rows read as unchecked for the same reason.
    bool isChecked(int row) const override { return checked.value(row - 1); }
    // Keeps only the last row selected; tests compare it with the row they opened.
    void selectFileNameCell(int row) override { selected_row = row; }
};

// The controls playback drives, as plain widgets.
struct Window {
    // Every widget is a child of root, so geometries are relative to root and all are destroyed
    // with it.
    QWidget root;
    QToolButton play{&root}, pause{&root}, stop{&root}, forward{&root}, backward{&root}, next{&root},
        previous{&root};
    QLabel speed_left{&root}, speed_right{&root}, speed_large{&root}, speed_small{&root};
    QSlider progress{Qt::Horizontal, &root};
    QLabel current_time{&root}, end_time{&root}, current_file{&root};
    QLCDNumber led{&root};
    QSlider bright{Qt::Horizontal, &root}, bright2{Qt::Horizontal, &root}, volume{Qt::Horizontal, &root};
    QWidget main_view{&root}, sub_view{&root}, guide{&root}, shape1{&root}, shape3{&root};

    // The layout expectations in openingTwoFileRowPlaysBothViews are measured against widgets
    // placed and sized this way, so changing these numbers changes those rectangles.
    Window() {
        root.resize(1024, 770);
        progress.setGeometry(3, 113, 497, 25);
        // Both brightness bars cover 1 to 9 and start in the middle; the volume starts at its top.
        for (QSlider* bar : {&bright, &bright2}) {
            bar->setRange(1, 9);
            bar->setValue(5);
        }
        volume.setRange(0, 10);
        volume.setValue(10);
        // Play visible and Pause hidden is the stopped look; the tests read which button is hidden
        // to tell the play state.
        pause.hide();
        guide.setGeometry(488, 23, 3, 382);
    }
    // Hands out pointers into this Window, so the result is valid only while the Window lives. The
    // next and previous buttons, the file label, the rear view and the guide go to the opener and
    // the layout controller instead.
    PlaybackControls controls() {
        PlaybackControls c;
        c.btnCtrlPlay = &play;
        c.btnCtrlPause = &pause;
        c.btnCtrlStop = &stop;
        c.btnCtrlFastForward = &forward;
        c.btnCtrlFastRewind = &backward;
        c.imgSpeedLeft = &speed_left;
        c.imgSpeedRight = &speed_right;
        c.imgSpeedMinusPlus = &speed_large;
        c.imgSpeed1MinusPlus = &speed_small;
        c.trbarProgress = &progress;
        c.lblMovieCurrentTime = &current_time;
        c.lblMoviePlayEndTime = &end_time;
        c.AdvSmoothLedLabel1 = &led;
        c.AdvTrackBar_bright = &bright;
        c.AdvTrackBar_bright2 = &bright2;
        c.pnlMainView = &main_view;
        return c;
    }
};

// Members are built in declaration order and destroyed in reverse, so the controllers holding
// pointers into the window and sinks go before them, and the dialogs exist before the skin that
// takes them.
struct Rig {
    ScriptedUserDialogs dialogs;
    SkinLibrary skin{test::skinBundlePath(), dialogs};
    AppState state;
    Window window;
    test::CountingFrameSink main_sink, sub_sink;
    FakeFileList files;
    std::unique_ptr<PlaybackController> playback;
    std::unique_ptr<ViewLayoutController> layout;
    std::unique_ptr<RecordingOpener> opener;
    // Paths the opener passed to the sensor-track hook, in call order.
    QStringList extracted;

    Rig() {
        skin.load();
        // Built first because the layout controller and the opener both take it by reference.
        playback = std::make_unique<PlaybackController>(window.controls(), state, skin, dialogs);
        layout = std::make_unique<ViewLayoutController>(
            ViewLayoutController::Views{&window.main_view, &window.sub_view, &window.guide, &window.shape1,
                                        &window.shape3, &window.bright, &window.bright2, &window.volume},
            state, *playback);
        RecordingOpener::Hooks hooks;
        // Records the path and reports success, so no sensor track is really read.
        hooks.extract_sensor_track = [this](const QString& path) {
            extracted << path;
            return true;
        };
        opener = std::make_unique<RecordingOpener>(
            RecordingOpener::Controls{&window.current_file, &window.main_view, &window.sub_view, &window.next,
                                      &window.previous, &window.current_time},
            state, *playback, files, dialogs, hooks);
        // Set only after the opener exists, because both hooks go through the opener pointer.
        PlaybackController::Hooks playback_hooks;
        playback_hooks.advance = [this] { opener->advance(); };
        playback_hooks.first_checked_row = [this] { opener->firstCheckedRow(); };
        playback->setHooks(playback_hooks);
        QObject::connect(playback.get(), &PlaybackController::layoutRequested, layout.get(),
                         &ViewLayoutController::applyLayoutMessage);
        // Any change of the bar's value, by the user or by code, reaches the controller.
        QObject::connect(&window.progress, &QSlider::valueChanged, playback.get(),
                         &PlaybackController::trbarProgressChange);
        // Front view frames go to main_sink and rear view frames to sub_sink; the tests count them
        // to tell which view played.
        playback->openPlayers(main_sink, sub_sink);
    }
};

// A fixed day and hour; each fixture recording takes its own minute, so their names differ.
QDateTime at(int minute) {
    return QDateTime(QDate(2014, 10, 23), QTime(12, minute, 0));
}

} // namespace

class TestPlaybackController : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    // Three 3-second recordings shared by every test; no test changes them.
    RecordingFiles first_, second_, third_;

private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        first_ = test::writeSmallRecording(folder_.path(), "rec", at(1), 3);
        second_ = test::writeSmallRecording(folder_.path(), "evt", at(2), 3);
        third_ = test::writeSmallRecording(folder_.path(), "emg", at(3), 3);
        QVERIFY(first_.ok() && second_.ok() && third_.ok());
        // The text file, the empty file and the folder below are the inputs of
        // startFailuresAreReportedWithTheReason.
        QFile text(folder_.filePath("notes_1.mp4"));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a recording\n") > 0);
        text.close();
        QFile empty(folder_.filePath("empty_1.mp4"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(QDir(folder_.path()).mkdir("folder_1.mp4"));
        // A pair whose front file is damaged and whose rear file is whole.
        QFile damaged_front(folder_.filePath("rec_141023_120000_1.mp4"));
        // The rear half is a copy of first_'s rear under the matching _2 name, so the opener pairs
        // it with the damaged _1 front.
        QVERIFY(damaged_front.open(QIODevice::WriteOnly) && damaged_front.write("not a recording\n") > 0);
        damaged_front.close();
        QVERIFY(QFile::copy(first_.rear_path, folder_.filePath("rec_141023_120000_2.mp4")));
    }

    // Opening a two-file row: both players start, the front view waits for the rear
    // view, then both play from 0 in step and the read-outs follow.
    void openingTwoFileRowPlaysBothViews() {
        Rig rig;
        rig.state.rear_files = true;
        rig.files.folder_path = folder_.path();
        rig.files.names = {QFileInfo(first_.front_path).fileName()};
        rig.files.checked = {true};
        // Row 1 is the first name, since row 0 is the header.
        rig.opener->asgrdFileListDblClickCell(1, 2);

        // Only the front file's path goes to the sensor hook, once.
        QCOMPARE(rig.extracted, QStringList{first_.front_path});
        QCOMPARE(rig.playback->rearFilePath(), first_.rear_path);
        QCOMPARE(rig.window.current_file.text(), QFileInfo(first_.front_path).fileName());
        QVERIFY(!rig.window.main_view.isHidden());
        QVERIFY(rig.state.list_play_active);
        QCOMPARE(rig.files.selected_row, 1);
        QTRY_COMPARE_WITH_TIMEOUT(rig.playback->player().state(), PlaybackState::Playing, 10000);
        // The end time is the length of the 3 s recording, and the bar's maximum is that length in
        // milliseconds.
        QTRY_COMPARE_WITH_TIMEOUT(rig.window.end_time.text(), QStringLiteral("00:00:03"), 5000);
        QCOMPARE(rig.window.progress.maximum(), 3000);
        // Two-file layout after the first content-ready: both views small, side by side.
        QCOMPARE(rig.window.main_view.geometry(), QRect(5, 26, 500, 375));
        QCOMPARE(rig.window.guide.x(), 508);
        QCOMPARE(rig.window.sub_view.geometry(), QRect(513, 26, 500, 375));
        // The bar past 500 ms shows the clock moving; frames in the sub sink show the rear view
        // drawing.
        QTRY_VERIFY_WITH_TIMEOUT(rig.window.progress.value() > 500, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.sub_sink.frames() > 5, 5000);
        QVERIFY(rig.dialogs.messages.isEmpty());
    }

    // Chosen from the folder list, a pair whose front file cannot be played still shows
    // its rear view; the front file's error is said once.
    void damagedFrontOfAListedPairLeavesTheRearViewPlaying() {
        Rig rig;
        rig.state.rear_files = true;
        rig.files.folder_path = folder_.path();
        rig.files.names = {QStringLiteral("rec_141023_120000_1.mp4")};
        rig.files.checked = {true};
        rig.opener->asgrdFileListDblClickCell(1, 2);

        // The error is said before playback starts, exactly once.
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY2(rig.dialogs.messages.first().text.startsWith(QStringLiteral("Player Start Error\n")),
                 qPrintable(rig.dialogs.messages.first().text));
        QVERIFY(rig.dialogs.messages.first().text.contains(QStringLiteral("not a video file")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.playback->player().state(), PlaybackState::Playing, 10000);
        QVERIFY(!rig.playback->player().viewPlays(PlaybackController::kFrontView));
        QVERIFY(rig.playback->player().viewPlays(PlaybackController::kRearView));
        QTRY_VERIFY_WITH_TIMEOUT(rig.sub_sink.frames() > 5, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.window.progress.value() > 500, 5000);
        // The front view never drew a frame, and playing the rear view adds no second message.
        QCOMPARE(rig.main_sink.frames(), 0);
        QCOMPARE(rig.dialogs.messages.size(), 1);
    }

    void stopThenPlayResumesFromTheStart() {
        Rig rig;
        rig.state.single_file_mode = true;
        rig.opener->openFile(first_.front_path);
        QTRY_VERIFY_WITH_TIMEOUT(rig.window.progress.value() > 800, 10000);
        // Stop resets the bar and the time text at once, checked with no wait.
        rig.playback->btnCtrlStopClick();
        QCOMPARE(rig.window.progress.value(), 0);
        QCOMPARE(rig.window.current_time.text(), QStringLiteral("00:00:00"));
        QVERIFY(rig.window.pause.isHidden());
        QVERIFY(!rig.window.play.isHidden());
        // After 300 ms the position is still under 200, so the player does not go on moving after
        // Stop.
        QTest::qWait(300);
        QVERIFY(rig.playback->player().positionMs() < 200);
        rig.playback->btnCtrlPlayClick();
        QVERIFY(rig.window.play.isHidden());
        // Play starts over from zero: the position passes 300 ms but stays well short of a run
        // from where Stop came.
        QTRY_VERIFY_WITH_TIMEOUT(rig.playback->player().positionMs() > 300, 5000);
        QVERIFY(rig.playback->player().positionMs() < 2500);
    }

    void forwardAndBackwardStayInsideTheRecording() {
        Rig rig;
        rig.state.single_file_mode = true;
        rig.opener->openFile(first_.front_path);
        QTRY_VERIFY_WITH_TIMEOUT((rig.playback->player().state() == PlaybackState::Playing) &&
                                     rig.playback->player().positionMs() > 200,
                                 10000);
        rig.playback->btnCtrlFastRewindClick(); // within the first 5 s: to 0
        QTRY_VERIFY_WITH_TIMEOUT(rig.playback->player().positionMs() < 200, 3000);
        rig.playback->btnCtrlPauseClick();
        // Pausing may take effect late, hence the retrying check.
        QTRY_VERIFY(!(rig.playback->player().state() == PlaybackState::Playing));
        // Paused, the jumps move the picture and the bar and playback stays paused: 5 s on
        // from the start of this 3 s recording is its end, which reads as the end.
        rig.playback->btnCtrlFastForwardClick();
        QTRY_COMPARE_WITH_TIMEOUT(rig.playback->player().state(), PlaybackState::Ended, 5000);
        // The front sink's last frame near 3000 ms shows the picture moved to the end, not just
        // the bar.
        QTRY_VERIFY_WITH_TIMEOUT(rig.main_sink.lastTimeMs() >= 2900, 3000);
        QCOMPARE(rig.window.progress.value(), rig.window.progress.maximum());
        QCOMPARE(rig.window.current_time.text(), rig.window.end_time.text());
        QVERIFY(!rig.window.play.isHidden() && rig.window.pause.isHidden());
        // Back 5 s from the end: the start, paused, the bar with the picture.
        rig.playback->btnCtrlFastRewindClick();
        QTRY_VERIFY_WITH_TIMEOUT(rig.main_sink.lastTimeMs() < 100, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.window.progress.value() < 100, 3000);
        QCOMPARE(rig.playback->player().state(), PlaybackState::Paused);
        // The wait shows the picture stays at the start, so the backward jump left playback
        // paused.
        QTest::qWait(300);
        QVERIFY(rig.main_sink.lastTimeMs() < 100);
        QVERIFY(!rig.window.play.isHidden() && rig.window.pause.isHidden());
    }

    void speedStepsReachTheEngine() {
        Rig rig;
        QSignalSpy announced(rig.playback.get(), &PlaybackController::speedChanged);
        // Six clicks on the slower button; the speed is floored at 50 %.
        for (int i = 0; i < 6; ++i)
            rig.playback->imgSpeedLeftClick();
        QCOMPARE(rig.playback->speedPercent(), 50);
        // Five steps down to 50 %; the sixth changes nothing and is not announced.
        QCOMPARE(announced.size(), 5);
        QCOMPARE(announced.last().at(0).toInt(), 50);
        QVERIFY(!rig.window.speed_large.isHidden());
        // The player's clock carries the new speed, not only the controller.
        QCOMPARE(rig.playback->player().clock().snapshot().speed_percent, 50);
        rig.playback->openRecording({ViewSource{first_.front_path}});
        QCOMPARE(rig.playback->speedPercent(), 100); // every start resets the speed
        QCOMPARE(announced.last().at(0).toInt(), 100);
        QVERIFY(rig.window.speed_large.isHidden());
        QVERIFY(rig.dialogs.messages.isEmpty());
    }

    // The message keeps its title and says why the file cannot be played.
    void startFailuresAreReportedWithTheReason_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text file named .mp4") << folder_.filePath("notes_1.mp4") << "not a video file";
        QTest::newRow("empty file") << folder_.filePath("empty_1.mp4") << "the file is empty";
        // No such file is ever created.
        QTest::newRow("missing file") << folder_.filePath("missing_1.mp4") << "no such file";
        // The tests run as root, whom permissions do not stop: a folder is what cannot be read.
        QTest::newRow("folder named .mp4") << folder_.filePath("folder_1.mp4") << "not a regular file";
    }
    void startFailuresAreReportedWithTheReason() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        Rig rig;
        // A failed start returns false and shows one error message.
        QVERIFY(!rig.playback->openRecording({ViewSource{path}}));
        QCOMPARE(rig.dialogs.messages.size(), 1);
        const ScriptedUserDialogs::Message message = rig.dialogs.messages.first();
        QCOMPARE(message.kind, MessageKind::Error);
        const QStringList lines = message.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("Player Start Error"));
        // Path and reason are joined by ": ", as in "…/notes_1.mp4: not a video file".
        QVERIFY2(message.text.contains(QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason),
                 qPrintable(message.text));
        // A failed start counts as no start at all, and the Pause button stays hidden.
        QVERIFY(!rig.playback->everStarted());
        QVERIFY(rig.window.pause.isHidden());
    }

    // Opened by itself, a file that cannot be played is reported once, though the
    // last recording left both views in use.
    void openingAFileThatCannotPlaySaysSoOnce() {
        Rig rig;
        // Left set as if the last recording used both views.
        rig.state.two_video = true;
        const QString path = folder_.filePath("notes_1.mp4");
        rig.opener->openFile(path);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY2(rig.dialogs.messages.first().text.startsWith(QStringLiteral("Player Start Error\n")),
                 qPrintable(rig.dialogs.messages.first().text));
        QVERIFY(rig.dialogs.messages.first().text.contains(QStringLiteral("not a video file")));
        // A single file that fails leaves no rear path and the rear view idle.
        QVERIFY(rig.playback->rearFilePath().isEmpty());
        QCOMPARE(rig.playback->player().viewStatus(PlaybackController::kRearView).state, PlaybackState::Idle);
        QVERIFY(rig.window.pause.isHidden());
    }

    void startWithoutAFileSaysNothing() {
        Rig rig;
        // An empty path fails with no message.
        QVERIFY(!rig.playback->openRecording({ViewSource{QString()}}));
        QVERIFY(rig.dialogs.messages.isEmpty());
        QVERIFY(!rig.playback->everStarted());
    }

    // A recording cut short on disk while it plays (a card pulled out, a copy replaced):
    // both views stop, the button goes back to Play and the user is told, once.
    void fileCutShortWhilePlayingStopsAndSaysSo() {
        // A folder of its own, because this test cuts its file.
        QTemporaryDir cut_folder;
        QVERIFY(cut_folder.isValid());
        const RecordingFiles recording =
            test::writeSmallRecording(cut_folder.path(), "cut", at(4), 10, RecordingLayout::SingleFile);
        QVERIFY(recording.ok());
        const QString path = recording.front_path;
        // The size before the cut; the file is cut to 40 % of it, so 1,000,000 bytes become
        // 400,000.
        const qint64 size = QFileInfo(path).size();

        Rig rig;
        rig.state.single_file_mode = true;
        rig.state.two_video = true; // both players read the file
        rig.opener->openFile(path);
        QTRY_VERIFY_WITH_TIMEOUT(rig.window.progress.value() > 300, 10000);
        QTRY_VERIFY_WITH_TIMEOUT((rig.playback->player().viewStatus(PlaybackController::kRearView).state ==
                                  PlaybackState::Playing),
                                 5000);
        QVERIFY(rig.window.play.isHidden());
        QVERIFY(rig.dialogs.messages.isEmpty());

        QVERIFY(QFile::resize(path, size * 40 / 100));

        // The report may come some time after the cut; the wait allows up to 30 s.
        QTRY_COMPARE_WITH_TIMEOUT(rig.dialogs.messages.size(), 1, 30000);
        const ScriptedUserDialogs::Message message = rig.dialogs.messages.first();
        QCOMPARE(message.kind, MessageKind::Error);
        QVERIFY2(message.text.startsWith(QStringLiteral("Playback Stopped\n")), qPrintable(message.text));
        QVERIFY2(message.text.contains(QDir::toNativeSeparators(path)), qPrintable(message.text));
        QVERIFY2(message.text.contains(QStringLiteral("cut short")), qPrintable(message.text));
        // The message gives the recording's full length, 10 s here.
        QVERIFY2(message.text.contains(QStringLiteral("of 00:00:10")), qPrintable(message.text));
        QVERIFY(!rig.window.play.isHidden());
        QVERIFY(rig.window.pause.isHidden());
        QCOMPARE(rig.playback->player().state(), PlaybackState::Idle);
        QVERIFY(!rig.playback->player().viewPlays(PlaybackController::kFrontView));
        QVERIFY(!rig.playback->player().viewPlays(PlaybackController::kRearView));
        QCOMPARE(rig.playback->player().viewStatus(PlaybackController::kFrontView).state,
                 PlaybackState::Idle);
        QCOMPARE(rig.playback->player().viewStatus(PlaybackController::kRearView).state, PlaybackState::Idle);
        // With nothing loaded, the bar is disabled.
        QVERIFY(!rig.window.progress.isEnabled());

        // Nothing to resume: Play stays Play, and the second player's report says nothing more.
        rig.playback->btnCtrlPlayClick();
        QVERIFY(!rig.window.play.isHidden());
        QTest::qWait(300);
        QCOMPARE(rig.dialogs.messages.size(), 1);

        // The next recording plays as before.
        rig.opener->openFile(first_.front_path);
        // Opening a new recording enables the bar again at once, before it plays.
        QVERIFY(rig.window.progress.isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT((rig.playback->player().state() == PlaybackState::Playing), 10000);
        QVERIFY(rig.window.play.isHidden());
    }

    void playBeforeAnyStartOpensTheFirstCheckedRow() {
        Rig rig;
        rig.state.rear_files = true;
        rig.files.folder_path = folder_.path();
        rig.files.names = {QFileInfo(first_.front_path).fileName(), QFileInfo(second_.front_path).fileName()};
        // Only the second row is checked, so Play goes there through the first-checked-row hook.
        rig.files.checked = {false, true};
        rig.playback->btnCtrlPlayClick();
        QCOMPARE(rig.state.list_play_row, 2);
        QCOMPARE(rig.extracted, QStringList{second_.front_path});
    }

    void rowsThatOpenNothing() {
        Rig rig;
        rig.state.rear_files = true;
        rig.files.folder_path = folder_.path();
        rig.files.names = {QFileInfo(first_.front_path).fileName(), QString(),
                           QFileInfo(third_.front_path).fileName()};
        rig.files.checked = {true, true, false};
        // Row 0 is the header and row 2 has an empty name: neither opens anything nor starts list
        // play.
        rig.opener->asgrdFileListDblClickCell(0, 2); // header
        rig.opener->asgrdFileListDblClickCell(2, 2); // empty name
        QVERIFY(rig.extracted.isEmpty());
        QVERIFY(!rig.state.list_play_active);
        // An unchecked row becomes the list row and starts the list timer with the unchecked
        // interval, but nothing is extracted.
        rig.opener->asgrdFileListDblClickCell(3, 2); // clear check box: remembered only
        QVERIFY(rig.extracted.isEmpty());
        QCOMPARE(rig.state.list_play_row, 3);
        QVERIFY(rig.state.list_play_active);
        QCOMPARE(rig.opener->listPlayTimer().interval(), RecordingOpener::kListTimerUncheckedMs);
        QVERIFY(rig.opener->listPlayTimer().isActive());
    }

    void previousAndNextAtTheEnds() {
        Rig rig;
        rig.state.rear_files = true;
        rig.files.folder_path = folder_.path();
        rig.files.names = {QFileInfo(first_.front_path).fileName(), QFileInfo(second_.front_path).fileName()};
        rig.files.checked = {true, true};
        rig.opener->asgrdFileListDblClickCell(1, 2);
        // Row 1 has no row before it, so nothing opens and the button stays enabled.
        rig.opener->btnCtrlPrevFileClick(); // at row 1: nothing, button stays enabled
        QVERIFY(rig.window.previous.isEnabled());
        QCOMPARE(rig.extracted.size(), 1);
        // Next opens row 2 and disables the next button until the timer slot runs; the test calls
        // that slot directly.
        rig.opener->btnCtrlNextFileClick();
        QCOMPARE(rig.state.list_play_row, 2);
        QVERIFY(!rig.window.next.isEnabled());
        rig.opener->tmrPreNextFileTimer();
        QVERIFY(rig.window.next.isEnabled());
        // At the last row nothing opens, so `extracted` stays at two, but the button is disabled
        // anyway.
        rig.opener->btnCtrlNextFileClick(); // last row: nothing opened, button held anyway
        QCOMPARE(rig.extracted.size(), 2);
        QVERIFY(!rig.window.next.isEnabled());
    }

    void rearFileNaming_data() {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("rear");
        QTest::newRow("pair") << "evt_141023_123519_1.mp4"
                              << "evt_141023_123519_2.mp4";
        // Text after the stem's _1 is dropped from the rear name.
        QTest::newRow("characters after the stem play no part") << "evt_141023_123519_1_copy.mp4"
                                                                << "evt_141023_123519_2.mp4";
    }
    // Joins the folder and the rear name with '/', taking the _2 name from the front name's stem.
    void rearFileNaming() {
        QFETCH(QString, front);
        QFETCH(QString, rear);
        QCOMPARE(RecordingOpener::rearFileOf(QStringLiteral("/card/DCIM"), front),
                 QStringLiteral("/card/DCIM/") + rear);
    }

    // Continuous play: the end of the first recording opens the next checked row,
    // passing over a row whose check box is clear, and both views play it in step.
    void continuousPlayReachesTheNextCheckedRow() {
        Rig rig;
        rig.state.rear_files = true;
        rig.files.folder_path = folder_.path();
        rig.files.names = {QFileInfo(first_.front_path).fileName(), QFileInfo(second_.front_path).fileName(),
                           QFileInfo(third_.front_path).fileName()};
        // Row 2 is unchecked, so list play must pass over it.
        rig.files.checked = {true, false, true};
        rig.opener->asgrdFileListDblClickCell(1, 2);
        // The wait allows for the first 3 s recording to end and the next to open.
        QTRY_COMPARE_WITH_TIMEOUT(rig.state.list_play_row, 3, 20000);
        // Row 2 was never extracted.
        QCOMPARE(rig.extracted, (QStringList{first_.front_path, third_.front_path}));
        QCOMPARE(rig.playback->rearFilePath(), third_.rear_path);
        QTRY_COMPARE_WITH_TIMEOUT(rig.playback->player().state(), PlaybackState::Playing, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.playback->player().positionMs() > 1000, 10000);
        // In step: the two views' shown times differ by at most a frame or so. The
        // machine may stall a thread for ~100 ms now and then, so a view is sampled
        // for half a second and a few samples may be off; a view that lags steadily
        // fails every sample.
        int samples = 0;
        int apart_samples = 0;
        QString apart_example;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 500) {
            const std::int64_t front = rig.main_sink.lastTimeMs();
            const std::int64_t rear = rig.sub_sink.lastTimeMs();
            ++samples;
            // Front and rear frames more than 70 ms apart count as one apart sample.
            if (std::abs(front - rear) > 70) {
                ++apart_samples;
                apart_example = QStringLiteral("%1 vs %2").arg(front).arg(rear);
            }
            QTest::qWait(10);
        }
        // At most one sample in ten may be apart: 50 samples allow 5.
        QVERIFY2(apart_samples * 10 <= samples, qPrintable(QStringLiteral("%1 of %2 samples apart, e.g. %3")
                                                               .arg(apart_samples)
                                                               .arg(samples)
                                                               .arg(apart_example)));
        QVERIFY(rig.dialogs.messages.isEmpty());
    }
};

// Generates main, which creates the application object and runs every slot of the class in order.
QTEST_MAIN(TestPlaybackController)
#include "tst_playback_controller.moc"
