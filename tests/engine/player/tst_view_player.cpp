/*
 * Tests the single-view player against clips written once into a temporary folder by initTestCase,
 * so every other test depends on that slot running first. Each test builds its own PlaybackClock
 * and a TestPlayer, which connects the engine to a TestFrameSink and a PlayerProbe. It then starts
 * a clip and polls the probe's counters (opens, frames, statuses, stops, failures) and the
 * engine's status, using timed Qt waits. Two helpers measure side effects: the process's thread
 * count, read from /proc, shows that player threads were joined, and the mean luminance of the
 * last delivered image shows that brightness took effect. The sound test skips itself when no
 * output device is present.
 */
#include "EngineTestClips.h"
#include "PlayerProbe.h"
#include "TestFrameSink.h"

#include "engine/AudioOutput.h"
#include "engine/PlaybackClock.h"
#include "engine/ViewPlayer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <thread>

using namespace trevano;
using namespace std::chrono_literals;

namespace {

// Integer division drops the remainder, so this is the shorter reading of the interval. Stepped
// and sought times are checked against it with a 1 ms tolerance.
constexpr int kFrameIntervalMs = 1000 / EngineTestClips::kFramesPerSecond;
// Times are whole milliseconds, so one picture interval reads as 33 or 34 ms.
constexpr int kOneFrameBoundMs = kFrameIntervalMs + 1;
// This is only an upper bound for the QTRY polls. Each poll passes as soon as its condition holds,
// so the full wait is spent only when a check fails.
constexpr int kTimeoutMs = 5000;

// Returns the kernel's "Threads:" figure for this process, or -1 if the status file can't be
// opened or has no such line. If both readings in a comparison are -1, a "<=" check still passes.
int threadCount() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // readAll takes the whole small file at once. Splitting on newline yields one entry per status
    // field.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

// Averages qGray (0 to 255) over every pixel. A null image has zero width and height, so the loops
// never run and the final check avoids dividing by zero.
double meanLuminance(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    }
    return image.isNull() ? 0 : sum / (image.width() * image.height());
}

// A player on its own clock with a test sink and a probe, ready to start.
struct TestPlayer {
    // Members are initialised in declaration order, so the sink already exists when its address is
    // handed to the engine, and the probe is built only after the engine it watches.
    explicit TestPlayer(PlaybackClock& clock)
        : engine(clock)
        , probe(engine) {
        engine.setFrameSink(&sink);
    }

    // Wraps the path and track into a ViewSource. By default it plays with sound on the first
    // video track and ignores the error text.
    bool start(const QString& path, SoundChoice sound = SoundChoice::WithSound,
               VideoTrackChoice track = VideoTrackChoice::FirstVideoTrack, QString* error = nullptr) {
        return engine.start(ViewSource{path, track}, sound, error);
    }

    // The probe dies before the player: the player's threads must be gone by then.
    ~TestPlayer() { engine.close(); }

    // Being declared first, the sink is destroyed last, after the engine that holds a pointer to
    // it.
    TestFrameSink sink;
    ViewPlayer engine;
    PlayerProbe probe;
};

} // namespace

// Each *_data slot fills the rows of the slot with the same name without that suffix. QTest runs
// the test slot once per row.
class TestViewPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void describe_reportsDurationAndTracks_data();
    void describe_reportsDurationAndTracks();
    void start_opensOnceBeforePlayingAndShowsIncreasingTimes();
    void pause_holdsThePictureUntilResume();
    void seek_landsOnThePictureAtTheTarget_data();
    void seek_landsOnThePictureAtTheTarget();
    void stepFrame_movesOnePictureWhilePaused();
    void end_haltsWithOneStopCallbackAndResumePlaysAgain();
    void speed_changesTheRateOfShownTimes_data();
    void speed_changesTheRateOfShownTimes();
    void secondTrack_playsTheFilesSecondVideoTrack();
    void start_failsCleanlyOnFilesItCannotPlay_data();
    void start_failsCleanlyOnFilesItCannotPlay();
    void fileCutShortWhilePlaying_isReportedAsAFailureNotAnEnd_data();
    void fileCutShortWhilePlaying_isReportedAsAFailureNotAnEnd();
    void callbacks_mayCallBackIntoThePlayer_data();
    void callbacks_mayCallBackIntoThePlayer();
    void brightness_darkensAndBrightensThePicture();
    void viewChangesWhilePlaying_reachTheNextPictures();
    void stopAndStart_atAnyMomentLeaveNoThreads();
    void sound_keepsUpWhilePlayingAndStopsWhenHeldOrMuted();

private:
    // Holds every generated clip for the lifetime of the test object. The folder and its files are
    // removed when the object is destroyed.
    QTemporaryDir folder_;
    EngineTestClips clips_;
};

// A failure here leaves clips_ unfilled, which would make every later test fail on missing files.
void TestViewPlayer::initTestCase() {
    QVERIFY(folder_.isValid());
    QString error;
    QVERIFY2(clips_.write(folder_.path(), &error), qPrintable(error));
}

// Columns: file, video track index, expected duration, expected width, video track count and
// whether a text track exists. Track 1 selects the second video track, which is why that row
// expects 192 pixels.
void TestViewPlayer::describe_reportsDurationAndTracks_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("duration_ms");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("video_tracks");
    QTest::addColumn<bool>("has_text_track");

    QTest::newRow("single file, front") << clips_.single << 0 << 3000 << 320 << 1 << true;
    QTest::newRow("two tracks, first") << clips_.two_tracks << 0 << 3000 << 320 << 2 << false;
    QTest::newRow("two tracks, second") << clips_.two_tracks << 1 << 3000 << 192 << 2 << false;
    QTest::newRow("one second") << clips_.short_clip << 0 << 1000 << 320 << 1 << false;
}

// describe inspects a file without starting playback, so the engine stays idle throughout.
void TestViewPlayer::describe_reportsDurationAndTracks() {
    QFETCH(QString, path);
    QFETCH(int, track);
    QFETCH(int, duration_ms);
    QFETCH(int, width);
    QFETCH(int, video_tracks);
    QFETCH(bool, has_text_track);

    PlaybackClock clock;
    ViewPlayer engine(clock);
    ViewInfo info;
    QVERIFY(engine.describe(ViewSource{path, static_cast<VideoTrackChoice>(track)}, info));
    const ContentDetail& detail = info.detail;
    // Duration is allowed to differ by one picture interval. For example, 2967 reported against
    // 3000 differs by 33 and passes.
    QVERIFY2(std::abs(static_cast<int>(info.duration_ms) - duration_ms) <= kOneFrameBoundMs,
             qPrintable(QString::number(info.duration_ms)));
    QCOMPARE(detail.width, width);
    QCOMPARE(detail.video_track_count, video_tracks);
    QCOMPARE(detail.has_text_track, has_text_track);
    // The frame rate is a double, so it is rounded before comparing it with the integer rate the
    // clips were written at.
    QCOMPARE(qRound(detail.frames_per_second), EngineTestClips::kFramesPerSecond);
}

// Checks that the open callback fires exactly once and before any playing status, and that picture
// times start at 0 and only rise.
void TestViewPlayer::start_opensOnceBeforePlayingAndShowsIncreasingTimes() {
    PlaybackClock clock;
    TestPlayer player(clock);
    QCOMPARE(player.engine.status().state, PlaybackState::Idle);
    QVERIFY(player.start(clips_.single));

    QTRY_COMPARE_WITH_TIMEOUT(player.probe.opens(), 1, kTimeoutMs);
    // Waiting for the 1000 ms picture ensures a full second of media has been shown before
    // counting status reports.
    QTRY_VERIFY_WITH_TIMEOUT(player.probe.lastFrame() >= 1000, kTimeoutMs);
    QCOMPARE(player.engine.status().state, PlaybackState::Playing);
    const int statuses_before = player.probe.statuses();
    QTest::qWait(1000);
    QCOMPARE(player.probe.opens(), 1);
    QVERIFY(!player.probe.playingReportedBeforeOpen());

    // About ten status reports a second.
    const int statuses = player.probe.statuses() - statuses_before;
    // A window of 7 to 13 gives about 30 % slack around the expected rate of ten reports per
    // second.
    QVERIFY2(statuses >= 7 && statuses <= 13, qPrintable(QString::number(statuses)));

    const auto frames = player.probe.frames();
    // 0u matches the unsigned type of the frame times.
    QCOMPARE(frames.front(), 0u);
    for (std::size_t i = 1; i < frames.size(); ++i)
        QVERIFY2(frames[i] > frames[i - 1], qPrintable(QStringLiteral("frame %1").arg(i)));
    QVERIFY(player.sink.count() > 0);
    QCOMPARE(player.sink.lastFrame().size(), QSize(160, 120));
    const std::uint32_t position = player.engine.status().position_ms;
    // At least 1000 ms was shown before the extra one-second wait, so allowing for lag the
    // position should be past 1500. The clip is 3000 ms long, which caps it.
    QVERIFY(position >= 1500 && position <= 3000);
}

// Checks that pausing freezes both the delivered pictures and the reported position, while status
// reports keep coming.
void TestViewPlayer::pause_holdsThePictureUntilResume() {
    PlaybackClock clock;
    TestPlayer player(clock);
    QVERIFY(player.start(clips_.single));
    QTRY_VERIFY_WITH_TIMEOUT(player.probe.lastFrame() >= 300, kTimeoutMs);

    player.engine.pause();
    QCOMPARE(player.engine.status().state, PlaybackState::Paused);
    // This short wait lets a picture already on its way land before the held time and count are
    // taken.
    QTest::qWait(50);
    const std::int64_t held = player.probe.lastFrame();
    const int count = player.probe.frameCount();
    QTest::qWait(400);
    QCOMPARE(player.probe.frameCount(), count);
    QCOMPARE(static_cast<std::int64_t>(player.engine.status().position_ms), held);
    QVERIFY(player.probe.statuses() > 0); // still reporting while paused

    QVERIFY(player.engine.resume());
    // resume returns false when the player is already playing, so calling it twice in a row must
    // fail the second time.
    QVERIFY(!player.engine.resume()); // already playing
    // Waiting for more than three new pictures gives framesSince enough entries to inspect the
    // first one after resuming.
    QTRY_VERIFY_WITH_TIMEOUT(player.probe.frameCount() > count + 3, kTimeoutMs);
    const auto after = player.probe.framesSince(count);
    // The next picture, or (on a loaded machine) one of the next few if the first came late.
    QVERIFY2(after.front() > held && after.front() <= held + 3 * kOneFrameBoundMs,
             qPrintable(QStringLiteral("%1 after %2").arg(after.front()).arg(held)));
    QCOMPARE(player.engine.status().state, PlaybackState::Playing);
}

// Five targets are tried both paused and playing in exact mode. They include 0 and 2990, next to
// both ends of the 3000 ms clip. A single paused row covers keyframe mode.
void TestViewPlayer::seek_landsOnThePictureAtTheTarget_data() {
    QTest::addColumn<int>("target_ms");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("exact");

    for (const int target : {0, 480, 1234, 2001, 2990}) {
        QTest::addRow("paused, exact, %d ms", target) << target << true << true;
        QTest::addRow("playing, exact, %d ms", target) << target << false << true;
    }
    // Even in keyframe mode the test expects the same picture time as an exact seek, so this
    // target must resolve to the same picture in both modes.
    QTest::addRow("paused, keyframe mode, 1700 ms") << 1700 << true << false;
}

void TestViewPlayer::seek_landsOnThePictureAtTheTarget() {
    QFETCH(int, target_ms);
    QFETCH(bool, paused);
    QFETCH(bool, exact);

    PlaybackClock clock;
    TestPlayer player(clock);
    QVERIFY(player.start(clips_.single));
    QTRY_VERIFY_WITH_TIMEOUT(player.probe.lastFrame() >= 600, kTimeoutMs);
    if (paused)
        player.engine.pause();
    const int mark = player.probe.frameCount();
    // This is the time of the picture the target falls on, which is not necessarily the target
    // itself.
    const std::uint32_t expected = EngineTestClips::frameTimeAt(target_ms);
    QVERIFY(player.engine.seek(target_ms, exact ? SeekMode::ExactFrame : SeekMode::NearestKeyframe));

    // Only the first two pictures after the mark are examined, each within 1 ms. Any later match
    // would not count as a landing.
    auto landed = [&] {
        const auto frames = player.probe.framesSince(mark);
        // A picture that was already on its way when the seek came may still be shown.
        for (std::size_t i = 0; i < frames.size() && i < 2; ++i) {
            if (std::abs(static_cast<int>(frames[i]) - static_cast<int>(expected)) <= 1)
                return true;
        }
        return false;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(
        landed(),
        qPrintable(QStringLiteral("expected %1, shown %2").arg(expected).arg(player.probe.lastFrame())),
        kTimeoutMs);
    // While paused, the seek must not resume playback, and both the shown picture and the status
    // position must stay on the target.
    if (paused) {
        QTest::qWait(300);
        QCOMPARE(player.engine.status().state, PlaybackState::Paused);
        QVERIFY(std::abs(static_cast<int>(player.probe.lastFrame()) - static_cast<int>(expected)) <= 1);
        QVERIFY(std::abs(static_cast<int>(player.engine.status().position_ms) - static_cast<int>(expected)) <=
                1);
    }
}

// Checks that stepFrame is refused while playing and moves exactly one picture each way while
// paused.
void TestViewPlayer::stepFrame_movesOnePictureWhilePaused() {
    PlaybackClock clock;
    TestPlayer player(clock);
    QVERIFY(player.start(clips_.single));
    QTRY_VERIFY_WITH_TIMEOUT(player.probe.lastFrame() >= 300, kTimeoutMs);
    // The step must be refused before pause is called, because stepping works only on a held
    // player.
    QVERIFY(!player.engine.stepFrame(StepDirection::Forward)); // only while paused
    player.engine.pause();
    QTest::qWait(50);
    const auto start = static_cast<int>(player.probe.lastFrame());

    QVERIFY(player.engine.stepFrame(StepDirection::Forward));
    // The 1 ms tolerance absorbs the interval's truncated remainder when a step moves by one
    // interval more than kFrameIntervalMs.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::abs(static_cast<int>(player.probe.lastFrame()) - (start + kFrameIntervalMs)) <= 1, kTimeoutMs);
    QVERIFY(player.engine.stepFrame(StepDirection::Backward));
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(static_cast<int>(player.probe.lastFrame()) - start) <= 1, kTimeoutMs);
    QVERIFY(player.engine.stepFrame(StepDirection::Backward));
    QTRY_VERIFY_WITH_TIMEOUT(
        std::abs(static_cast<int>(player.probe.lastFrame()) - (start - kFrameIntervalMs)) <= 1, kTimeoutMs);
    QCOMPARE(player.engine.status().state, PlaybackState::Paused);

    // Steps coming faster than pictures: each is one picture all the same, either way.
    const int before = static_cast<int>(player.probe.lastFrame());
    // Twelve steps are queued faster than pictures can arrive. The expected time multiplies before
    // dividing, so twelve truncated intervals are not added up into a drift larger than the 1 ms
    // tolerance.
    for (int i = 0; i < 12; ++i)
        QVERIFY(player.engine.stepFrame(StepDirection::Forward));
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(static_cast<int>(player.probe.lastFrame()) -
                                      (before + 12 * 1000 / EngineTestClips::kFramesPerSecond)) <= 1,
                             kTimeoutMs);
    // Checking again after 100 ms ensures that queued steps did not overshoot after the target was
    // first reached.
    QTest::qWait(100);
    QVERIFY(std::abs(static_cast<int>(player.probe.lastFrame()) -
                     (before + 12 * 1000 / EngineTestClips::kFramesPerSecond)) <= 1);
    for (int i = 0; i < 12; ++i)
        QVERIFY(player.engine.stepFrame(StepDirection::Backward));
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(static_cast<int>(player.probe.lastFrame()) - before) <= 1, kTimeoutMs);
    QTest::qWait(100);
    QVERIFY(std::abs(static_cast<int>(player.probe.lastFrame()) - before) <= 1);
}

// The short clip is one second long. This test checks that the end fires exactly one stop, leaves
// no failure, and that a rewind and resume play through to a second stop.
void TestViewPlayer::end_haltsWithOneStopCallbackAndResumePlaysAgain() {
    PlaybackClock clock;
    TestPlayer player(clock);
    QVERIFY(player.start(clips_.short_clip));
    QTRY_COMPARE_WITH_TIMEOUT(player.probe.stops(), 1, kTimeoutMs);
    QCOMPARE(player.engine.status().state, PlaybackState::Ended);
    // The normal end of a file is no failure.
    QCOMPARE(player.probe.failures(), 0);
    QVERIFY(!player.engine.failure().failed());
    const std::int64_t last = player.probe.lastFrame();
    // With a 34 ms bound the last picture must fall between 965 and 999 ms, which is the final
    // picture before the end.
    QVERIFY2(last >= 1000 - kOneFrameBoundMs - 1 && last < 1000, qPrintable(QString::number(last)));
    QTest::qWait(300);
    // After 300 more milliseconds the stop count must still be 1, so the end is reported once
    // rather than repeatedly.
    QCOMPARE(player.probe.stops(), 1);
    QVERIFY(player.probe.statuses() > 0);

    // What the controller does on the stop message: rewind, then play again later.
    const int mark = player.probe.frameCount();
    // A seek from the Ended state must bring back the first picture without starting playback.
    QVERIFY(player.engine.seek(0, SeekMode::NearestKeyframe));
    QTRY_COMPARE_WITH_TIMEOUT(player.probe.lastFrame(), std::int64_t(0), kTimeoutMs);
    QTest::qWait(200);
    // Exactly one new picture means the player is showing the first picture and holding it, not
    // playing on.
    QCOMPARE(player.probe.frameCount(), mark + 1); // halted on the first picture
    QVERIFY(player.engine.resume());
    QTRY_VERIFY_WITH_TIMEOUT(player.probe.lastFrame() >= 300, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(player.probe.stops(), 2, kTimeoutMs);
}

void TestViewPlayer::speed_changesTheRateOfShownTimes_data() {
    QTest::addColumn<int>("percent");
    QTest::newRow("50 %") << 50;
    QTest::newRow("100 %") << 100;
    QTest::newRow("150 %") << 150;
}

// The speed is changed on the shared clock, not the player. The 100 ms wait lets the new rate
// settle before measuring.
void TestViewPlayer::speed_changesTheRateOfShownTimes() {
    QFETCH(int, percent);
    PlaybackClock clock;
    TestPlayer player(clock);
    QVERIFY(player.start(clips_.single));
    QTRY_VERIFY_WITH_TIMEOUT(player.probe.lastFrame() >= 100, kTimeoutMs);
    clock.setSpeed(percent);
    QTest::qWait(100);

    const auto wall_start = std::chrono::steady_clock::now();
    const std::int64_t media_start = player.probe.lastFrame();
    QTest::qWait(1000);
    const std::int64_t media_end = player.probe.lastFrame();
    const auto wall_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wall_start)
            .count();
    // This gives media milliseconds per wall millisecond as a percentage. For example, 500 media
    // ms over 1000 wall ms gives 50.
    const double rate = 100.0 * static_cast<double>(media_end - media_start) / static_cast<double>(wall_ms);
    // Wide enough for a loaded machine, narrow enough to tell the three speeds apart.
    QVERIFY2(std::abs(rate - percent) <= 20, qPrintable(QStringLiteral("rate %1 %").arg(rate)));
}

// Two players share one clock on the same file, the second playing silently on the second video
// track. Their last pictures must differ, and describe must report the second track's 192x144
// size.
void TestViewPlayer::secondTrack_playsTheFilesSecondVideoTrack() {
    PlaybackClock clock;
    TestPlayer main_player(clock);
    TestPlayer second_player(clock);
    QVERIFY(main_player.start(clips_.two_tracks, SoundChoice::WithSound, VideoTrackChoice::FirstVideoTrack));
    QVERIFY(second_player.start(clips_.two_tracks, SoundChoice::Silent, VideoTrackChoice::SecondVideoTrack));
    QTRY_VERIFY_WITH_TIMEOUT(second_player.probe.lastFrame() >= 500, kTimeoutMs);
    QCOMPARE(second_player.probe.opens(), 1);

    ViewInfo info;
    QVERIFY(second_player.engine.describe(ViewSource{clips_.two_tracks, VideoTrackChoice::SecondVideoTrack},
                                          info));
    QCOMPARE(info.detail.width, 192);
    QCOMPARE(info.detail.height, 144);

    // The two tracks show different pictures.
    const QImage front = main_player.sink.lastFrame();
    const QImage rear = second_player.sink.lastFrame();
    QVERIFY(!front.isNull() && !rear.isNull());
    // QImage comparison looks at the pixel data, so two equal-looking pictures of the same size
    // would fail this check.
    QVERIFY(front != rear);
}

// The reason column holds a fragment that the start error must contain, not the full message.
void TestViewPlayer::start_failsCleanlyOnFilesItCannotPlay_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("track");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing file") << clips_.missing << 0 << "no such file";
    QTest::newRow("no path") << QString() << 0 << "no file given";
    QTest::newRow("truncated file") << clips_.truncated << 0 << "damaged recording (cut short";
    QTest::newRow("text file") << clips_.not_video << 0 << "not a video file";
    QTest::newRow("empty file") << clips_.empty << 0 << "the file is empty";
    QTest::newRow("folder") << clips_.directory << 0 << "not a regular file";
    // Opening a pipe would wait for a writer for good.
    QTest::newRow("named pipe") << clips_.fifo << 0 << "not a regular file";
    QTest::newRow("data track only") << clips_.sensor_only << 0 << "no video track";
    QTest::newRow("no second video track") << clips_.single << 1 << "no video track 2";
}

// A failed start must leave the player idle, must not fail describe any differently, must report
// no callbacks, and must not prevent a later start with a good clip.
void TestViewPlayer::start_failsCleanlyOnFilesItCannotPlay() {
    QFETCH(QString, path);
    QFETCH(int, track);
    QFETCH(QString, reason);

    PlaybackClock clock;
    TestPlayer player(clock);
    // The count is taken before the failing start, so any thread that start left running would
    // raise the later reading.
    const int threads = threadCount();
    QString error;
    QVERIFY(!player.start(path, SoundChoice::WithSound, static_cast<VideoTrackChoice>(track), &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(player.engine.status().state, PlaybackState::Idle);
    // A failed start leaves no thread behind (an earlier test's idle thread may end meanwhile).
    QVERIFY(threadCount() <= threads);
    ViewInfo info;
    QVERIFY(!player.engine.describe(ViewSource{path, static_cast<VideoTrackChoice>(track)}, info));
    // This wait gives a stray callback time to arrive before asserting that there were none.
    QTest::qWait(150);
    QCOMPARE(player.probe.opens(), 0);
    QCOMPARE(player.probe.statuses(), 0);

    // The player is still usable.
    QVERIFY(player.start(clips_.short_clip));
    QTRY_COMPARE_WITH_TIMEOUT(player.probe.opens(), 1, kTimeoutMs);
}

// kept_percent is the share of the original bytes kept. removed also deletes the file's name after
// cutting it.
void TestViewPlayer::fileCutShortWhilePlaying_isReportedAsAFailureNotAnEnd_data() {
    QTest::addColumn<int>("kept_percent");
    QTest::addColumn<bool>("removed");
    QTest::newRow("cut to 40 %") << 40 << false;
    QTest::newRow("cut to nothing") << 0 << false;
    // An open file keeps its data when its name goes, so the cut is what ends it.
    QTest::newRow("cut to 40 % and removed") << 40 << true;
}

// A recording cut short on disk while it plays (a card pulled out, a copy replaced):
// the player plays what it had read, halts, and says the file was cut short, instead
// of halting as if the recording had ended there.
void TestViewPlayer::fileCutShortWhilePlaying_isReportedAsAFailureNotAnEnd() {
    QFETCH(int, kept_percent);
    QFETCH(bool, removed);

    // Each row gets its own copy with a distinct name, so the rows never cut one another's file.
    const QString path = folder_.filePath(QStringLiteral("cut_%1_%2.mp4").arg(kept_percent).arg(removed));
    QVERIFY(QFile::copy(clips_.long_sound, path));
    // The original size is read before playback starts, so the cut below is a share of the whole
    // file.
    const qint64 size = QFileInfo(path).size();

    PlaybackClock clock;
    TestPlayer player(clock);
    QVERIFY(player.start(path));
    QTRY_VERIFY_WITH_TIMEOUT(player.probe.lastFrame() >= 300, kTimeoutMs);
    QVERIFY(!player.engine.failure().failed());

    // Truncates the open file in place. Keeping 40 % leaves 40 % of the bytes, and keeping 0
    // empties the file.
    QVERIFY(QFile::resize(path, size * kept_percent / 100));
    if (removed)
        QVERIFY(QFile::remove(path));
    // Double speed reaches the cut point sooner.
    clock.setSpeed(200);

    // Reported within a bounded wait, not a picture frozen with nothing said.
    QTRY_COMPARE_WITH_TIMEOUT(player.probe.failures(), 1, 3 * EngineTestClips::kLongDurationMs);
    const PlaybackFailure failure = player.engine.failure();
    QCOMPARE(failure.kind, PlaybackFailureKind::CutShort);
    QVERIFY2(failure.reason.contains(QStringLiteral("cut short")), qPrintable(failure.reason));
    // The reason mentions "gone" exactly when the file was also removed, so the message tells the
    // two cases apart.
    QCOMPARE(failure.reason.contains(QStringLiteral("gone")), removed);
    // The failure still records the recording's full length, while reached_ms records how far
    // playback got.
    QCOMPARE(failure.duration_ms, std::uint32_t(EngineTestClips::kLongDurationMs));
    QVERIFY2(failure.reached_ms < failure.duration_ms, qPrintable(QString::number(failure.reached_ms)));
    // Halted where the data ends, not reported as the end of the recording.
    QCOMPARE(player.engine.status().state, PlaybackState::Ended);
    // No stop callback fires, so a consumer that listens only for stops never treats the cut as a
    // normal end.
    QCOMPARE(player.probe.stops(), 0);
    // The last picture falls more than a second before the recording's end, showing that playback
    // halted at the cut.
    QVERIFY(player.probe.lastFrame() < EngineTestClips::kLongDurationMs - 1000);

    // Stopping clears it; the player plays other files as before.
    player.engine.stop();
    QVERIFY(!player.engine.failure().failed());
    QVERIFY(player.start(clips_.short_clip));
    QTRY_COMPARE_WITH_TIMEOUT(player.probe.stops(), 1, kTimeoutMs);
    QCOMPARE(player.probe.failures(), 1);
    QVERIFY(!player.engine.failure().failed());
}

// Each row calls back into the engine from inside a different probe callback.
void TestViewPlayer::callbacks_mayCallBackIntoThePlayer_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("close in the open callback") << "close on open";
    QTest::newRow("stop in a status callback") << "stop on status";
    QTest::newRow("start again in the stop callback") << "restart on stop";
    QTest::newRow("describe and rewind in the open callback") << "read on open";
}

// The player is owned through unique_ptr so that it can be destroyed at a chosen point in the
// test, where a deadlocked join would show up.
void TestViewPlayer::callbacks_mayCallBackIntoThePlayer() {
    QFETCH(QString, action);

    // Declared before the player, which their callbacks outlive otherwise.
    std::atomic<int> described{0};
    std::atomic<int> restarts{0};
    const QString restart_path = clips_.short_clip;
    PlaybackClock clock;
    auto player = std::make_unique<TestPlayer>(clock);
    PlayerProbe& probe = player->probe;
    if (action == "close on open") {
        probe.onOpen([](ViewPlayer& engine) { engine.close(); });
    } else if (action == "stop on status") {
        probe.onStatus([](ViewPlayer& engine) { engine.stop(); });
    } else if (action == "restart on stop") {
        probe.onStop([&](ViewPlayer& engine) {
            // fetch_add makes only the first stop restart the player. The restarted clip's own
            // stop then ends the sequence.
            if (restarts.fetch_add(1) == 0)
                QVERIFY(engine.start(ViewSource{restart_path}, SoundChoice::WithSound));
        });
    } else {
        probe.onOpen([&](ViewPlayer& engine) {
            ViewInfo info;
            // Inside the open callback, describe reads a different file and then rewinds the
            // playing one. described counts only successful reads.
            if (engine.describe(ViewSource{clips_.single}, info) && info.duration_ms > 0)
                ++described;
            engine.seek(0, SeekMode::NearestKeyframe);
        });
    }
    // The restart row uses the one-second clip, so both stops arrive quickly.
    QVERIFY(player->start(action == "restart on stop" ? clips_.short_clip : clips_.single));

    if (action == "close on open") {
        // Closing inside the open callback must return the player to Idle, with no further
        // pictures and no status reports.
        QTRY_COMPARE_WITH_TIMEOUT(probe.opens(), 1, kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(player->engine.status().state, PlaybackState::Idle, kTimeoutMs);
        const int frames = probe.frameCount();
        QTest::qWait(200);
        QCOMPARE(probe.frameCount(), frames);
        QCOMPARE(probe.statuses(), 0);
    } else if (action == "stop on status") {
        QTRY_COMPARE_WITH_TIMEOUT(player->engine.status().state, PlaybackState::Idle, kTimeoutMs);
        QTest::qWait(200);
        // Only the status report that triggered the stop may arrive; none may follow it.
        QCOMPARE(probe.statuses(), 1);
    } else if (action == "restart on stop") {
        // The restart row expects two opens and two stops, one pair for each run of the short
        // clip.
        QTRY_COMPARE_WITH_TIMEOUT(probe.opens(), 2, kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(probe.stops(), 2, kTimeoutMs);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(described.load(), 1, kTimeoutMs);
        QCOMPARE(probe.opens(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(probe.lastFrame() >= 300, kTimeoutMs);
    }
    player.reset(); // joins every thread; hangs here if a callback deadlocked
}

// Brightness levels 1, 5 and 9 are set before each start. Each level's luminance must exceed the
// previous one by more than 10.
void TestViewPlayer::brightness_darkensAndBrightensThePicture() {
    PlaybackClock clock;
    TestPlayer player(clock);
    double luminance[3] = {};
    const int levels[3] = {1, 5, 9};
    for (int i = 0; i < 3; ++i) {
        player.engine.setBrightness(levels[i]);
        QVERIFY(player.start(clips_.single));
        // Starts accumulate on the same player without a stop, so the open count for round i is i
        // + 1.
        QTRY_VERIFY_WITH_TIMEOUT(player.probe.opens() == i + 1, kTimeoutMs);
        player.engine.pause();
        // Pausing and seeking to 0 make every round measure the same picture, so only brightness
        // differs between rounds.
        player.engine.seek(0, SeekMode::ExactFrame);
        QTest::qWait(100);
        luminance[i] = meanLuminance(player.sink.lastFrame());
    }
    QVERIFY2(luminance[0] + 10 < luminance[1] && luminance[1] + 10 < luminance[2],
             qPrintable(QStringLiteral("%1 %2 %3").arg(luminance[0]).arg(luminance[1]).arg(luminance[2])));

    // While paused, a new brightness redraws the picture at once, without a new frame time.
    const int frames = player.probe.frameCount();
    player.engine.setBrightness(1);
    QTRY_VERIFY_WITH_TIMEOUT(meanLuminance(player.sink.lastFrame()) + 10 < luminance[2], kTimeoutMs);
    QCOMPARE(player.probe.frameCount(), frames);
}

// Pictures are converted when decoded, ahead of their time; a view that changes
// size or brightness meanwhile must still get its next pictures in the new form.
void TestViewPlayer::viewChangesWhilePlaying_reachTheNextPictures() {
    // The first pictures are delivered at brightness 9 and give the reference luminance.
    PlaybackClock clock;
    TestPlayer player(clock);
    player.engine.setBrightness(9);
    QVERIFY(player.start(clips_.single));
    QTRY_VERIFY_WITH_TIMEOUT(player.probe.frameCount() > 5, kTimeoutMs);
    const double bright = meanLuminance(player.sink.lastFrame());

    const QSize new_size(96, 72);
    // The sink asks for a new size, and the player must honour it for pictures it has already
    // decoded.
    player.sink.setFrameSize(new_size);
    player.engine.setBrightness(1);
    // The picture in delivery at the moment of the change may still have the old form.
    const int changed_at = player.probe.frameCount();
    // Two more pictures skip the one that was in delivery at the moment of the change.
    QTRY_VERIFY_WITH_TIMEOUT(player.probe.frameCount() >= changed_at + 2, kTimeoutMs);
    const QImage picture = player.sink.lastFrame();
    QCOMPARE(picture.size(), new_size);
    QVERIFY2(meanLuminance(picture) + 10 < bright,
             qPrintable(QStringLiteral("%1 then %2").arg(bright).arg(meanLuminance(picture))));
}

// Twelve rounds of start, seek, pause and stop on two players sharing one clock. Afterwards the
// thread count must not exceed the starting count, both before and after the players are
// destroyed.
void TestViewPlayer::stopAndStart_atAnyMomentLeaveNoThreads() {
    const int threads_before = threadCount();
    {
        PlaybackClock clock;
        TestPlayer main_player(clock);
        TestPlayer second_player(clock);
        for (int round = 0; round < 12; ++round) {
            QVERIFY(main_player.start(clips_.single));
            QVERIFY(second_player.start(clips_.two_tracks, SoundChoice::Silent,
                                        VideoTrackChoice::SecondVideoTrack));
            // The waits vary per round (0, 17, 34, 51, 68, 85, 12, 29, 46, 63, 80 and 7 ms), so
            // the stops hit the players at different stages of starting.
            QTest::qWait(round * 17 % 90);
            // Rounds 0, 3, 6 and 9 seek the main player to 0, 450, 900 and 1350 ms.
            if (round % 3 == 0)
                main_player.engine.seek(round * 150, SeekMode::ExactFrame);
            // Rounds 1, 5 and 9 pause the second player before it is stopped.
            if (round % 4 == 1)
                second_player.engine.pause();
            second_player.engine.stop();
            // On odd rounds the main player keeps running, so the next round's start replaces a
            // playing file.
            if (round % 2 == 0)
                main_player.engine.stop();
        }
        main_player.engine.close();
        // The second player was stopped in the last round, so it must already be idle without
        // being closed.
        QCOMPARE(second_player.engine.status().state, PlaybackState::Idle);
        // No thread of the players is left. A thread that was there before may have ended
        // meanwhile (an idle thread-pool or sound thread of an earlier test expires), so
        // the count may drop below the one taken at the start, never rise above it.
        QVERIFY2(threadCount() <= threads_before,
                 qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadCount()).arg(threads_before)));
    }
    // This reading comes after both players have been destroyed at the end of the block.
    QVERIFY2(threadCount() <= threads_before,
             qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadCount()).arg(threads_before)));
}

void TestViewPlayer::sound_keepsUpWhilePlayingAndStopsWhenHeldOrMuted() {
    if (!AudioOutput::outputAvailable())
        QSKIP("no sound device here; engine_player_with_sound runs these tests with one");
    PlaybackClock clock;
    TestPlayer player(clock);
    // sound_written_us is converted to whole milliseconds so it can be compared with the position.
    const auto written_ms = [&] { return player.engine.statistics().sound_written_us / 1000; };
    QVERIFY(player.start(clips_.long_sound));

    // A fresh stream may sit for a second or two before the sound server starts taking
    // sound, so wait until more than the device's first buffer-full has gone out.
    constexpr std::int64_t kMoreThanOneBufferMs = 300;
    // The timeout is half the long clip's length, leaving the other half for the checks that
    // follow.
    QTRY_VERIFY_WITH_TIMEOUT(written_ms() > kMoreThanOneBufferMs, EngineTestClips::kLongDurationMs / 2);

    // From then on the sound keeps up with the pictures. Sleeping too long between
    // writes would starve the device and show as less sound than time played.
    const std::int64_t position_before = player.engine.status().position_ms;
    const std::int64_t written_before = written_ms();
    QTest::qWait(1000);
    const std::int64_t played = player.engine.status().position_ms - position_before;
    const std::int64_t written = written_ms() - written_before;
    // At least 70 % of the played time must have gone out as sound. For example, 1000 ms played
    // needs at least 700 ms written.
    QVERIFY2(played > 0 && written * 10 >= played * 7,
             qPrintable(QStringLiteral("%1 ms of sound for %2 ms played").arg(written).arg(played)));

    // Nothing more goes out while the clock is held, nor while the speed is changed
    // (the sound is muted then).
    player.engine.pause();
    // This wait lets writes already under way finish before the paused baseline is taken.
    QTest::qWait(150);
    const std::int64_t written_when_paused = written_ms();
    QTest::qWait(400);
    QCOMPARE(written_ms(), written_when_paused);

    QVERIFY(player.engine.resume());
    // The speed is changed while playing, so the sound is muted but the state stays Playing.
    clock.setSpeed(150);
    QTest::qWait(150);
    const std::int64_t written_when_fast = written_ms();
    QTest::qWait(400);
    QCOMPARE(written_ms(), written_when_fast);
    QCOMPARE(player.engine.status().state, PlaybackState::Playing);
}

QTEST_GUILESS_MAIN(TestViewPlayer)
#include "tst_view_player.moc"
