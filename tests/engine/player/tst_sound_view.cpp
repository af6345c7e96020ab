#include "EngineTestClips.h"
#include "InStep.h"
#include "TestFrameSink.h"

#include "core/recording/RecordingWriter.h"
#include "engine/AudioOutput.h"
#include "engine/RecordingPlayer.h"

#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>

using namespace trevano;
using namespace std::chrono_literals;

namespace {

constexpr int kViews = 3;
constexpr int kSilentView = 2;
constexpr int kTimeoutMs = 5000;
// A fresh stream may sit for a second or two before the sound server takes sound.
constexpr int kSoundStartTimeoutMs = EngineTestClips::kLongDurationMs / 2;
// More than the device's first buffer-full: sound that really flows.
constexpr std::int64_t kMoreThanOneBufferMs = 300;

// A recording player with a sink per view, counting what it reports.
struct SoundRecording {
    SoundRecording() {
        for (int view = 0; view < kViews; ++view) {
            last_ms[view] = -1;
            player.setFrameSink(view, &sinks[view]);
        }
        player.setFrameHook([this](int view, std::uint32_t time_ms) { last_ms[view] = time_ms; });
        QObject::connect(&player, &RecordingPlayer::opened, [this] { ++opened; });
        QObject::connect(&player, &RecordingPlayer::ended, [this] { ++ended; });
        QObject::connect(&player, &RecordingPlayer::stateChanged, [this](PlaybackState) { ++state_changes; });
    }
    ~SoundRecording() { player.close(); }

    std::int64_t last(int view) const { return last_ms[view].load(); }
    std::int64_t writtenMs(int view) const { return player.statistics(view).sound_written_us / 1000; }
    int spreadMs() const {
        std::int64_t low = last(0);
        std::int64_t high = low;
        for (int view = 1; view < kViews; ++view) {
            low = std::min(low, last(view));
            high = std::max(high, last(view));
        }
        return static_cast<int>(high - low);
    }

    std::array<TestFrameSink, kViews> sinks;
    std::array<std::atomic<std::int64_t>, kViews> last_ms;
    RecordingPlayer player;
    int opened = 0;
    int ended = 0;
    int state_changes = 0;
};

// The views of the recording stay in step while they play for the span.
QString inStepWhilePlaying(const SoundRecording& recording, std::chrono::milliseconds span) {
    return trevano::inStepWhilePlaying([&] { return recording.spreadMs(); }, span);
}

// Over a second of playing, the view's sound keeps up with the pictures.
QString soundKeepsUp(const SoundRecording& recording, int view) {
    const std::int64_t position_before = recording.player.positionMs();
    const std::int64_t written_before = recording.writtenMs(view);
    QTest::qWait(1000);
    const std::int64_t played = static_cast<std::int64_t>(recording.player.positionMs()) - position_before;
    const std::int64_t written = recording.writtenMs(view) - written_before;
    if (played > 0 && written * 10 >= played * 7)
        return {};
    return QStringLiteral("view %1: %2 ms of sound for %3 ms played").arg(view).arg(written).arg(played);
}

} // namespace

class TestSoundView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void soundMoves_toAnotherViewWithSound_data();
    void soundMoves_toAnotherViewWithSound();
    void soundMoves_toAViewWithoutSound_leavesTheRecordingSilent();
    void soundView_beyondTheRecording_isIgnored_data();
    void soundView_beyondTheRecording_isIgnored();
    void nextRecording_startsWithTheFirstViewsSound();

private:
    // Two views with sound and one without, all ten seconds long.
    std::vector<ViewSource> threeViews() const {
        return {ViewSource{clips_.long_sound}, ViewSource{clips_.long_sound}, ViewSource{silent_long_}};
    }
    // Opens the three views and waits until they play (and, with a device, the first one's sound flows).
    void openAndPlay(SoundRecording& recording);

    QTemporaryDir folder_;
    EngineTestClips clips_;
    QString silent_long_;
    bool device_ = false;
};

void TestSoundView::initTestCase() {
    QVERIFY(folder_.isValid());
    QString error;
    QVERIFY2(clips_.write(folder_.path(), &error), qPrintable(error));
    silent_long_ = folder_.filePath(QStringLiteral("silent_long.mp4"));
    RecordingOptions silent;
    silent.frames_per_second = EngineTestClips::kFramesPerSecond;
    silent.keyframe_interval_frames = EngineTestClips::kFramesPerSecond;
    silent.duration_ms = EngineTestClips::kLongDurationMs;
    silent.video_tracks.front().width = 160;
    silent.video_tracks.front().height = 120;
    silent.audio = AudioTrack::Absent;
    silent.sensor_track = SensorTrack::Absent;
    QVERIFY2(RecordingWriter::writeFile(silent_long_, silent, &error), qPrintable(error));
    // Without a device no view plays sound; the views must still move and stay in step.
    // The same program runs again with a sound server of its own (the sound label).
    device_ = AudioOutput::outputAvailable();
    if (!device_)
        qInfo("no sound device here: the sound itself is checked by the run with a sound server");
}

void TestSoundView::openAndPlay(SoundRecording& recording) {
    QVERIFY(recording.player.open(threeViews()));
    QTRY_COMPARE_WITH_TIMEOUT(recording.opened, 1, kTimeoutMs);
    QCOMPARE(recording.player.state(), PlaybackState::Playing);
    QCOMPARE(recording.player.soundView(), 0);
    QCOMPARE(recording.player.soundPlays(), device_);
    if (device_)
        QTRY_VERIFY_WITH_TIMEOUT(recording.writtenMs(0) > kMoreThanOneBufferMs, kSoundStartTimeoutMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(recording.last(0) >= 300, kTimeoutMs);
    // The others never had sound.
    QCOMPARE(recording.writtenMs(1), std::int64_t(0));
    QCOMPARE(recording.writtenMs(kSilentView), std::int64_t(0));
}

void TestSoundView::soundMoves_toAnotherViewWithSound_data() {
    QTest::addColumn<PlaybackState>("state");
    QTest::newRow("playing") << PlaybackState::Playing;
    QTest::newRow("paused") << PlaybackState::Paused;
    QTest::newRow("ended") << PlaybackState::Ended;
}

void TestSoundView::soundMoves_toAnotherViewWithSound() {
    QFETCH(PlaybackState, state);
    SoundRecording recording;
    openAndPlay(recording);
    if (QTest::currentTestFailed())
        return;

    if (state == PlaybackState::Paused) {
        QVERIFY(recording.player.pause());
        QTest::qWait(150);
    } else if (state == PlaybackState::Ended) {
        QVERIFY(recording.player.seek(EngineTestClips::kLongDurationMs - 500, SeekMode::ExactFrame));
        QTRY_COMPARE_WITH_TIMEOUT(recording.ended, 1, kTimeoutMs);
    }
    QCOMPARE(recording.player.state(), state);
    const std::uint32_t position_before = recording.player.positionMs();
    std::array<std::int64_t, kViews> shown_before{};
    for (int view = 0; view < kViews; ++view)
        shown_before[static_cast<std::size_t>(view)] = recording.last(view);
    const int state_changes_before = recording.state_changes;

    recording.player.setSoundView(1);
    QCOMPARE(recording.player.soundView(), 1);
    QCOMPARE(recording.player.state(), state);
    QCOMPARE(recording.player.soundPlays(), device_);
    // The old view's sound stage is gone at once.
    QCOMPARE(recording.writtenMs(0), std::int64_t(0));

    if (state == PlaybackState::Playing) {
        // The position carries on from where it was; it does not start over.
        QVERIFY2(recording.player.positionMs() + kOneFrameBoundMs >= position_before,
                 qPrintable(
                     QStringLiteral("%1 after %2").arg(recording.player.positionMs()).arg(position_before)));
        if (device_) {
            QTRY_VERIFY_WITH_TIMEOUT(recording.writtenMs(1) > kMoreThanOneBufferMs, kSoundStartTimeoutMs);
            const QString keeps_up = soundKeepsUp(recording, 1);
            QVERIFY2(keeps_up.isEmpty(), qPrintable(keeps_up));
        }
        QTest::qWait(150);
        const QString apart = inStepWhilePlaying(recording, 500ms);
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
        QVERIFY(recording.player.positionMs() > position_before);
    } else {
        // Held: no picture moves, the position stays and no sound goes out.
        QTest::qWait(500);
        QCOMPARE(recording.player.state(), state);
        QCOMPARE(recording.state_changes, state_changes_before);
        QCOMPARE(recording.player.positionMs(), position_before);
        for (int view = 0; view < kViews; ++view)
            QVERIFY2(std::abs(recording.last(view) - shown_before[static_cast<std::size_t>(view)]) <=
                         kOneFrameBoundMs,
                     qPrintable(QStringLiteral("view %1 shows %2, not %3")
                                    .arg(view)
                                    .arg(recording.last(view))
                                    .arg(shown_before[static_cast<std::size_t>(view)])));
        QCOMPARE(recording.writtenMs(1), std::int64_t(0));

        // Played on (from the start, after the end), the new view's sound follows.
        QVERIFY(recording.player.play());
        QTRY_COMPARE_WITH_TIMEOUT(recording.player.state(), PlaybackState::Playing, kTimeoutMs);
        if (state == PlaybackState::Paused)
            QTRY_VERIFY_WITH_TIMEOUT(recording.player.positionMs() > position_before, kTimeoutMs);
        // From the end every view starts over; a slow machine (a sanitizer build) may take a
        // moment before each shows its first pictures again.
        if (state == PlaybackState::Ended)
            for (int view = 0; view < kViews; ++view)
                QTRY_VERIFY_WITH_TIMEOUT(recording.last(view) < std::int64_t(position_before) / 2,
                                         kTimeoutMs);
        if (device_)
            QTRY_VERIFY_WITH_TIMEOUT(recording.writtenMs(1) > kMoreThanOneBufferMs, kSoundStartTimeoutMs);
        QTest::qWait(150);
        const QString apart = inStepWhilePlaying(recording, 500ms);
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
    }
    // The first view stays silent.
    QCOMPARE(recording.writtenMs(0), std::int64_t(0));
    QCOMPARE(recording.writtenMs(kSilentView), std::int64_t(0));

    // And the sound comes back to the first view the same way.
    recording.player.setSoundView(0);
    QCOMPARE(recording.player.soundView(), 0);
    QCOMPARE(recording.writtenMs(1), std::int64_t(0));
    if (device_)
        QTRY_VERIFY_WITH_TIMEOUT(recording.writtenMs(0) > kMoreThanOneBufferMs, kSoundStartTimeoutMs);
    QCOMPARE(recording.player.state(), PlaybackState::Playing);
}

void TestSoundView::soundMoves_toAViewWithoutSound_leavesTheRecordingSilent() {
    SoundRecording recording;
    openAndPlay(recording);
    if (QTest::currentTestFailed())
        return;
    const std::uint32_t position_before = recording.player.positionMs();

    recording.player.setSoundView(kSilentView);
    QCOMPARE(recording.player.soundView(), kSilentView);
    QVERIFY(!recording.player.soundPlays());
    QTest::qWait(150);
    const QString apart = inStepWhilePlaying(recording, 500ms);
    QVERIFY2(apart.isEmpty(), qPrintable(apart));
    QCOMPARE(recording.player.state(), PlaybackState::Playing);
    QVERIFY(recording.player.positionMs() > position_before);
    for (int view = 0; view < kViews; ++view)
        QCOMPARE(recording.writtenMs(view), std::int64_t(0));
}

void TestSoundView::soundView_beyondTheRecording_isIgnored_data() {
    QTest::addColumn<int>("view");
    QTest::newRow("past the last view") << kViews;
    QTest::newRow("far past") << 1000;
    QTest::newRow("negative") << -1;
}

void TestSoundView::soundView_beyondTheRecording_isIgnored() {
    QFETCH(int, view);
    SoundRecording recording;
    openAndPlay(recording);
    if (QTest::currentTestFailed())
        return;

    recording.player.setSoundView(view);
    QCOMPARE(recording.player.soundView(), 0);
    QCOMPARE(recording.player.soundPlays(), device_);
    QCOMPARE(recording.player.state(), PlaybackState::Playing);
    // The first view's sound plays on, unbroken.
    if (device_) {
        const QString keeps_up = soundKeepsUp(recording, 0);
        QVERIFY2(keeps_up.isEmpty(), qPrintable(keeps_up));
    }
    const QString apart = inStepWhilePlaying(recording, 300ms);
    QVERIFY2(apart.isEmpty(), qPrintable(apart));
}

void TestSoundView::nextRecording_startsWithTheFirstViewsSound() {
    SoundRecording recording;
    openAndPlay(recording);
    if (QTest::currentTestFailed())
        return;
    recording.player.setSoundView(1);
    QCOMPARE(recording.player.soundView(), 1);

    recording.opened = 0;
    openAndPlay(recording); // checks the first view has the sound again
    if (QTest::currentTestFailed())
        return;

    // Chosen while nothing is open, a view is the one the next opening starts with.
    recording.player.close();
    recording.player.setSoundView(1);
    QCOMPARE(recording.player.soundView(), 1);
    recording.opened = 0;
    QVERIFY(recording.player.open(threeViews()));
    QTRY_COMPARE_WITH_TIMEOUT(recording.opened, 1, kTimeoutMs);
    QCOMPARE(recording.player.soundView(), 1);
    if (device_) {
        QTRY_VERIFY_WITH_TIMEOUT(recording.writtenMs(1) > kMoreThanOneBufferMs, kSoundStartTimeoutMs);
        QCOMPARE(recording.writtenMs(0), std::int64_t(0));
    }
}

QTEST_GUILESS_MAIN(TestSoundView)
#include "tst_sound_view.moc"
