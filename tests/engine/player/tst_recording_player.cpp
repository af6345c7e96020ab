#include "EngineTestClips.h"
#include "InStep.h"
#include "TestFrameSink.h"

#include "engine/RecordingPlayer.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

using namespace trevano;
using namespace std::chrono_literals;

namespace {

constexpr int kViews = 3;
// Cars record up to four cameras; the player plays any number in step.
constexpr int kMaxViews = 4;
constexpr int kFrameIntervalMs = 1000 / EngineTestClips::kFramesPerSecond;
constexpr int kTimeoutMs = 5000;

// A sink whose first picture is held back until released: a view slow to open.
class GatedFrameSink : public TestFrameSink {
public:
    void presentFrame(const QImage& frame, std::int64_t time_ms) override {
        {
            std::unique_lock lock(gate_mutex_);
            gate_condition_.wait(lock, [this] { return open_; });
        }
        TestFrameSink::presentFrame(frame, time_ms);
    }
    void release() {
        {
            std::lock_guard lock(gate_mutex_);
            open_ = true;
        }
        gate_condition_.notify_all();
    }

private:
    std::mutex gate_mutex_;
    std::condition_variable gate_condition_;
    bool open_ = false;
};

// A recording player with a sink per view, counting what it reports.
struct TestRecording {
    explicit TestRecording(int views = kViews)
        : view_count(views) {
        for (int view = 0; view < view_count; ++view) {
            last_ms[view] = -1;
            frames[view] = 0;
            player.setFrameSink(view, &sinks[view]);
        }
        player.setFrameHook([this](int view, std::uint32_t time_ms) {
            last_ms[view] = time_ms;
            ++frames[view];
        });
        QObject::connect(&player, &RecordingPlayer::opened, [this] { ++opened; });
        QObject::connect(&player, &RecordingPlayer::ended, [this] { ++ended; });
        QObject::connect(&player, &RecordingPlayer::viewFailed, [this](int view, const QString& reason) {
            failed_views.push_back(view);
            failure_reasons.push_back(reason);
        });
        QObject::connect(&player, &RecordingPlayer::failed, [this](int view, const PlaybackFailure& failure) {
            failed_views.push_back(view);
            failure_kinds.push_back(failure.kind);
        });
    }
    ~TestRecording() { player.close(); }

    std::int64_t last(int view) const { return last_ms[view].load(); }

    std::vector<int> allViews() const {
        std::vector<int> views;
        for (int view = 0; view < view_count; ++view)
            views.push_back(view);
        return views;
    }
    int framesShown() const {
        int shown = 0;
        for (int view = 0; view < view_count; ++view)
            shown += frames[view];
        return shown;
    }

    // The views' shown times differ by at most one picture interval (views that play).
    int spreadMs(const std::vector<int>& views) const {
        std::int64_t low = last(views.front());
        std::int64_t high = low;
        for (int view : views) {
            low = std::min(low, last(view));
            high = std::max(high, last(view));
        }
        return static_cast<int>(high - low);
    }

    int view_count;
    std::array<TestFrameSink, kMaxViews> sinks;
    std::array<std::atomic<std::int64_t>, kMaxViews> last_ms;
    std::array<std::atomic<int>, kMaxViews> frames;
    RecordingPlayer player;
    int opened = 0;
    int ended = 0;
    std::vector<int> failed_views;
    std::vector<QString> failure_reasons;
    std::vector<PlaybackFailureKind> failure_kinds;
};

// The views of the recording stay in step while they play for the span.
QString inStepWhilePlaying(const TestRecording& recording, std::chrono::milliseconds span) {
    return trevano::inStepWhilePlaying([&] { return recording.spreadMs(recording.allViews()); }, span);
}

bool near(std::int64_t shown_ms, std::int64_t expected_ms, int tolerance_ms = 1) {
    return std::abs(shown_ms - expected_ms) <= tolerance_ms;
}

// Waits until every view shows the picture of expected_ms; empty then, else which view
// shows what.
QString everyViewShows(const TestRecording& recording, std::int64_t expected_ms) {
    QString wrong;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    do {
        wrong.clear();
        for (int view : recording.allViews())
            if (!near(recording.last(view), expected_ms))
                wrong = QStringLiteral("view %1 shows %2, not %3")
                            .arg(view)
                            .arg(recording.last(view))
                            .arg(expected_ms);
        if (wrong.isEmpty())
            return wrong;
        QTest::qWait(10);
    } while (std::chrono::steady_clock::now() < until);
    return wrong;
}

} // namespace

class TestRecordingPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void views_stayWithinOneFrameOfEachOther_data();
    void views_stayWithinOneFrameOfEachOther();
    void slowView_holdsTheOthersAtTheirFirstPicture_data();
    void slowView_holdsTheOthersAtTheirFirstPicture();
    void viewsOfDifferentLengths_endWhenTheLongestEnds_data();
    void viewsOfDifferentLengths_endWhenTheLongestEnds();
    void viewThatCannotOpen_isLeftOutOrStopsTheRecording_data();
    void viewThatCannotOpen_isLeftOutOrStopsTheRecording();
    void viewCutShortWhilePlaying_haltsWhileTheOthersGoOn();
    void nextRecording_startsFromItsBeginning_data();
    void nextRecording_startsFromItsBeginning();
    void viewsOfParts_playAsOneTimeline_data();
    void viewsOfParts_playAsOneTimeline();
    void viewOfParts_whosePartsRunLonger_endEachWhereItsLengthEnds();
    void viewOfParts_whosePartIsGoneWhilePlaying_haltsNamingIt();
    void viewOfParts_withAPartThatCannotPlay_isReported_data();
    void viewOfParts_withAPartThatCannotPlay_isReported();

private:
    // A drive the camera cut into three files per view: front and rear, each part of the
    // clips' length.
    std::vector<ViewSource> threePartViews(const QString& middle_front) const {
        const auto part = [](const QString& path) {
            return ViewPart{path, static_cast<std::uint32_t>(EngineTestClips::kDurationMs)};
        };
        return {ViewSource{clips_.front,
                           VideoTrackChoice::FirstVideoTrack,
                           {part(clips_.front), part(middle_front), part(clips_.front)}},
                ViewSource{clips_.rear,
                           VideoTrackChoice::FirstVideoTrack,
                           {part(clips_.rear), part(clips_.rear), part(clips_.rear)}}};
    }

    std::vector<ViewSource> threeViews() const {
        return {ViewSource{clips_.front}, ViewSource{clips_.rear},
                ViewSource{clips_.two_tracks, VideoTrackChoice::SecondVideoTrack}};
    }
    // Front, rear and a two-camera file's both pictures: four cameras of one moment.
    std::vector<ViewSource> fourViews() const {
        std::vector<ViewSource> views = threeViews();
        views.push_back(ViewSource{clips_.two_tracks});
        return views;
    }

    QTemporaryDir folder_;
    EngineTestClips clips_;
};

void TestRecordingPlayer::initTestCase() {
    QVERIFY(folder_.isValid());
    QString error;
    QVERIFY2(clips_.write(folder_.path(), &error), qPrintable(error));
}

void TestRecordingPlayer::views_stayWithinOneFrameOfEachOther_data() {
    QTest::addColumn<int>("views");
    QTest::addColumn<QString>("action");
    for (const int views : {3, kMaxViews}) {
        const QByteArray count = QByteArray::number(views) + " views, ";
        QTest::newRow(count + "playing") << views << "none";
        QTest::newRow(count + "exact seek while paused") << views << "exact seek";
        QTest::newRow(count + "keyframe seek while playing") << views << "keyframe seek";
        QTest::newRow(count + "pause and play") << views << "pause";
        QTest::newRow(count + "speed 50 %") << views << "speed 50";
        QTest::newRow(count + "speed 150 %") << views << "speed 150";
        QTest::newRow(count + "step forward") << views << "step forward";
        QTest::newRow(count + "step back") << views << "step back";
    }
}

void TestRecordingPlayer::views_stayWithinOneFrameOfEachOther() {
    QFETCH(int, views);
    QFETCH(QString, action);
    TestRecording recording(views);
    const std::vector<int> all = recording.allViews();
    QVERIFY(recording.player.open(views == kMaxViews ? fourViews() : threeViews()));
    QCOMPARE(recording.player.state(), PlaybackState::Opening);
    QCOMPARE(recording.player.viewCount(), views);
    QTRY_COMPARE_WITH_TIMEOUT(recording.opened, 1, kTimeoutMs);
    QCOMPARE(recording.player.state(), PlaybackState::Playing);
    QCOMPARE(recording.player.info().views.size(), std::size_t(views));
    QTRY_VERIFY_WITH_TIMEOUT(recording.last(0) >= 300, kTimeoutMs);

    if (action == "exact seek") {
        QVERIFY(recording.player.pause());
        QVERIFY(recording.player.seek(1500, SeekMode::ExactFrame));
        const std::int64_t expected = EngineTestClips::frameTimeAt(1500);
        const QString shown = everyViewShows(recording, expected);
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        QVERIFY(recording.player.play());
    } else if (action == "keyframe seek") {
        QVERIFY(recording.player.seek(1700, SeekMode::NearestKeyframe));
        QTRY_VERIFY_WITH_TIMEOUT(recording.last(0) >= 1000, kTimeoutMs);
    } else if (action == "pause") {
        QVERIFY(recording.player.pause());
        QCOMPARE(recording.player.state(), PlaybackState::Paused);
        QTest::qWait(200);
        const int frames = recording.framesShown();
        QVERIFY2(recording.spreadMs(all) <= kOneFrameBoundMs,
                 qPrintable(QString::number(recording.spreadMs(all))));
        QTest::qWait(300);
        QCOMPARE(recording.framesShown(), frames);
        QVERIFY(recording.player.play());
    } else if (action.startsWith(QStringLiteral("speed"))) {
        const int percent = action.mid(6).toInt();
        QVERIFY(recording.player.setSpeed(percent));
        QCOMPARE(recording.player.clock().snapshot().speed_percent, percent);
    } else if (action.startsWith(QStringLiteral("step"))) {
        QVERIFY(!recording.player.step(StepDirection::Forward)); // only while paused
        QVERIFY(recording.player.pause());
        QTest::qWait(150);
        const std::int64_t start = recording.last(0);
        const bool forward = action == QStringLiteral("step forward");
        QVERIFY(recording.player.step(forward ? StepDirection::Forward : StepDirection::Backward));
        const std::int64_t expected = start + (forward ? kFrameIntervalMs : -kFrameIntervalMs);
        const QString shown = everyViewShows(recording, expected);
        QVERIFY2(shown.isEmpty(), qPrintable(shown + QStringLiteral(" after %1").arg(start)));
        QTest::qWait(150);
        QCOMPARE(recording.player.state(), PlaybackState::Paused);
        QVERIFY(near(recording.last(0), expected));
        return;
    }
    QTest::qWait(150);
    const QString apart = inStepWhilePlaying(recording, 500ms);
    QVERIFY2(apart.isEmpty(), qPrintable(apart));
    QCOMPARE(recording.player.state(), PlaybackState::Playing);
    QVERIFY(recording.failed_views.empty());
}

void TestRecordingPlayer::slowView_holdsTheOthersAtTheirFirstPicture_data() {
    QTest::addColumn<int>("slow_view");
    QTest::newRow("front view slow") << 0;
    QTest::newRow("rear view slow") << 1;
    QTest::newRow("third view slow") << 2;
}

void TestRecordingPlayer::slowView_holdsTheOthersAtTheirFirstPicture() {
    QFETCH(int, slow_view);
    GatedFrameSink slow_sink;
    TestRecording recording;
    recording.player.setFrameSink(slow_view, &slow_sink);
    // A failing check must not leave the view's thread waiting for good.
    const auto release = qScopeGuard([&] { slow_sink.release(); });
    QVERIFY(recording.player.open(threeViews()));

    // The others show their first picture and wait there, however long it takes.
    for (int view = 0; view < kViews; ++view) {
        if (view != slow_view)
            QTRY_COMPARE_WITH_TIMEOUT(recording.last(view), std::int64_t(0), kTimeoutMs);
    }
    QTest::qWait(600);
    QCOMPARE(recording.player.state(), PlaybackState::Opening);
    QCOMPARE(recording.opened, 0);
    for (int view = 0; view < kViews; ++view) {
        if (view != slow_view) {
            QCOMPARE(recording.last(view), std::int64_t(0));
            QCOMPARE(recording.frames[view].load(), 1);
        }
    }
    QCOMPARE(recording.player.positionMs(), 0u);

    slow_sink.release();
    QTRY_COMPARE_WITH_TIMEOUT(recording.opened, 1, kTimeoutMs);
    QCOMPARE(recording.player.state(), PlaybackState::Playing);
    QTRY_VERIFY_WITH_TIMEOUT(recording.last(slow_view) >= 300, kTimeoutMs);
    const QString apart = inStepWhilePlaying(recording, 400ms);
    QVERIFY2(apart.isEmpty(), qPrintable(apart));
    recording.player.close(); // before the slow sink goes
}

void TestRecordingPlayer::viewsOfDifferentLengths_endWhenTheLongestEnds_data() {
    QTest::addColumn<bool>("short_first");
    QTest::newRow("short view leads") << true;
    QTest::newRow("short view follows") << false;
}

void TestRecordingPlayer::viewsOfDifferentLengths_endWhenTheLongestEnds() {
    QFETCH(bool, short_first);
    const int short_view = short_first ? 0 : 1;
    const int long_view = short_first ? 1 : 0;
    std::vector<ViewSource> views(2);
    views[short_view] = ViewSource{clips_.short_clip};
    views[long_view] = ViewSource{clips_.front};

    TestRecording recording;
    int ended_at_position = -1;
    QObject::connect(&recording.player, &RecordingPlayer::ended,
                     [&] { ended_at_position = static_cast<int>(recording.last(long_view)); });
    QVERIFY(recording.player.open(views));
    QTRY_COMPARE_WITH_TIMEOUT(recording.opened, 1, kTimeoutMs);
    QVERIFY2(near(recording.player.info().duration_ms, EngineTestClips::kDurationMs, kOneFrameBoundMs),
             qPrintable(QString::number(recording.player.info().duration_ms)));

    // The short view halts on its last picture; the other plays on, and the
    // recording's position follows it.
    QTRY_COMPARE_WITH_TIMEOUT(recording.player.viewStatus(short_view).state, PlaybackState::Ended,
                              kTimeoutMs);
    QVERIFY(recording.last(short_view) < 1000);
    QCOMPARE(recording.player.state(), PlaybackState::Playing);
    QCOMPARE(recording.ended, 0);
    QTRY_VERIFY_WITH_TIMEOUT(recording.player.positionMs() > 1500, kTimeoutMs);
    QVERIFY(recording.last(long_view) > 1500);
    QVERIFY(recording.last(short_view) < 1000);

    QTRY_COMPARE_WITH_TIMEOUT(recording.ended, 1, kTimeoutMs);
    QCOMPARE(recording.player.state(), PlaybackState::Ended);
    QVERIFY2(ended_at_position >= EngineTestClips::kDurationMs - 2 * kOneFrameBoundMs,
             qPrintable(QString::number(ended_at_position)));
    QTest::qWait(300);
    QCOMPARE(recording.ended, 1);

    // From the end, play starts both views over.
    QVERIFY(recording.player.play());
    QTRY_VERIFY_WITH_TIMEOUT(recording.last(long_view) < 1000 && recording.last(short_view) < 1000,
                             kTimeoutMs);
    QCOMPARE(recording.player.state(), PlaybackState::Playing);
    QTRY_COMPARE_WITH_TIMEOUT(recording.ended, 2, 2 * kTimeoutMs);
}

void TestRecordingPlayer::viewThatCannotOpen_isLeftOutOrStopsTheRecording_data() {
    QTest::addColumn<int>("failing_view");
    QTest::addColumn<FirstViewRule>("rule");
    QTest::addColumn<bool>("plays");
    QTest::newRow("first view, required") << 0 << FirstViewRule::Required << false;
    QTest::newRow("first view, may be missing") << 0 << FirstViewRule::MayBeMissing << true;
    QTest::newRow("second view") << 1 << FirstViewRule::Required << true;
    QTest::newRow("third view") << 2 << FirstViewRule::Required << true;
}

void TestRecordingPlayer::viewThatCannotOpen_isLeftOutOrStopsTheRecording() {
    QFETCH(int, failing_view);
    QFETCH(FirstViewRule, rule);
    QFETCH(bool, plays);
    std::vector<ViewSource> views = threeViews();
    views[failing_view] = ViewSource{clips_.missing};

    TestRecording recording;
    QCOMPARE(recording.player.open(views, rule), plays);
    QCOMPARE(recording.failed_views, std::vector<int>{failing_view});
    QVERIFY2(recording.failure_reasons.front().contains(QStringLiteral("no such file")),
             qPrintable(recording.failure_reasons.front()));
    QVERIFY(!recording.player.viewPlays(failing_view));
    if (!plays) {
        // Without its first view nothing plays, and nothing more is said.
        QCOMPARE(recording.player.state(), PlaybackState::Idle);
        QTest::qWait(300);
        for (int view = 0; view < kViews; ++view)
            QCOMPARE(recording.frames[view].load(), 0);
        QCOMPARE(recording.opened, 0);
        QCOMPARE(recording.failed_views.size(), std::size_t(1));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(recording.opened, 1, kTimeoutMs);
    QCOMPARE(recording.player.state(), PlaybackState::Playing);
    // The details keep the order of the views given, the one left out among them.
    const RecordingInfo& info = recording.player.info();
    QCOMPARE(info.views.size(), std::size_t(kViews));
    for (int view = 0; view < kViews; ++view) {
        QCOMPARE(info.views[view].source.path, views[view].path);
        if (view == failing_view)
            QCOMPARE(info.views[view].duration_ms, 0u);
        else
            QVERIFY2(near(info.views[view].duration_ms, EngineTestClips::kDurationMs, kOneFrameBoundMs),
                     qPrintable(QString::number(info.views[view].duration_ms)));
    }
    std::vector<int> playing;
    for (int view = 0; view < kViews; ++view) {
        if (view != failing_view)
            playing.push_back(view);
    }
    for (int view : playing)
        QTRY_VERIFY_WITH_TIMEOUT(recording.last(view) >= 500, kTimeoutMs);
    QVERIFY2(recording.spreadMs(playing) <= 6 * kOneFrameBoundMs,
             qPrintable(QString::number(recording.spreadMs(playing))));
    QCOMPARE(recording.frames[failing_view].load(), 0);
}

// A view whose file is cut short on disk while it plays shows what it read, halts and
// is reported; the other views play on to their end, which ends the recording.
void TestRecordingPlayer::viewCutShortWhilePlaying_haltsWhileTheOthersGoOn() {
    const QString path = folder_.filePath(QStringLiteral("cut_view.mp4"));
    QVERIFY(QFile::copy(clips_.long_sound, path));
    const qint64 size = QFileInfo(path).size();

    TestRecording recording;
    QVERIFY(recording.player.open({ViewSource{path}, ViewSource{clips_.front}}));
    QTRY_COMPARE_WITH_TIMEOUT(recording.opened, 1, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(recording.last(0) >= 300, kTimeoutMs);
    QVERIFY(QFile::resize(path, size * 10 / 100));

    QTRY_COMPARE_WITH_TIMEOUT(recording.failed_views.size(), std::size_t(1),
                              3 * EngineTestClips::kLongDurationMs);
    QCOMPARE(recording.failed_views.front(), 0);
    QCOMPARE(recording.failure_kinds.front(), PlaybackFailureKind::CutShort);
    QCOMPARE(recording.player.failure(0).kind, PlaybackFailureKind::CutShort);
    QCOMPARE(recording.player.viewStatus(0).state, PlaybackState::Ended);
    const std::int64_t halted_at = recording.last(0);
    QVERIFY(halted_at < EngineTestClips::kLongDurationMs - 1000);

    if (recording.player.viewStatus(1).state != PlaybackState::Ended) {
        // The other view goes on.
        QCOMPARE(recording.player.state(), PlaybackState::Playing);
        const std::int64_t other = recording.last(1);
        QTRY_VERIFY_WITH_TIMEOUT(recording.last(1) > other + 200, kTimeoutMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(recording.ended, 1, kTimeoutMs);
    QCOMPARE(recording.player.state(), PlaybackState::Ended);
    QVERIFY(recording.last(1) >= EngineTestClips::kDurationMs - 2 * kOneFrameBoundMs);
    QCOMPARE(recording.last(0), halted_at);
}

void TestRecordingPlayer::nextRecording_startsFromItsBeginning_data() {
    QTest::addColumn<bool>("to_the_end");
    QTest::newRow("opened while the last one plays") << false;
    QTest::newRow("opened after the last one ended") << true;
}

// Continuous play opens the next recording on the same player, wherever the last one
// stood: every view of the next one shows its first picture first.
void TestRecordingPlayer::nextRecording_startsFromItsBeginning() {
    QFETCH(bool, to_the_end);
    TestRecording recording;
    QVERIFY(recording.player.open({ViewSource{clips_.short_clip}, ViewSource{clips_.short_clip}}));
    QTRY_COMPARE_WITH_TIMEOUT(recording.opened, 1, kTimeoutMs);
    if (to_the_end)
        QTRY_COMPARE_WITH_TIMEOUT(recording.ended, 1, kTimeoutMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(recording.last(0) >= 500, kTimeoutMs);

    std::vector<std::int64_t> first_shown(kViews, -1);
    recording.player.setFrameHook([&](int view, std::uint32_t time_ms) {
        if (view < kViews && first_shown[view] < 0)
            first_shown[view] = time_ms;
        recording.last_ms[view] = time_ms;
    });
    QVERIFY(recording.player.open(threeViews()));
    QTRY_COMPARE_WITH_TIMEOUT(recording.opened, 2, kTimeoutMs);
    recording.player.close(); // the hook uses this function's locals
    for (int view = 0; view < kViews; ++view)
        QCOMPARE(first_shown[view], std::int64_t(0));
}

QTEST_GUILESS_MAIN(TestRecordingPlayer)
#include "tst_recording_player.moc"

void TestRecordingPlayer::viewsOfParts_playAsOneTimeline_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("exact seek into the second part") << "exact seek";
    QTest::newRow("keyframe seek into the third part") << "keyframe seek";
    QTest::newRow("plays across the joins to the end") << "to the end";
    QTest::newRow("a part whose name holds quotes and spaces") << "odd name";
}

// A trip's views play their files one after another: one length, one clock, seeks that
// land in any part, and the joins passed without an end or a failure.
void TestRecordingPlayer::viewsOfParts_playAsOneTimeline() {
    QFETCH(QString, action);
    QString middle = clips_.front;
    if (action == "odd name") {
        middle = folder_.filePath(QStringLiteral("it's a \\ \"drive\" 'x'.mp4"));
        QFile::remove(middle);
        QVERIFY(QFile::copy(clips_.front, middle));
    }
    TestRecording recording(2);
    QVERIFY(recording.player.open(threePartViews(middle)));
    QTRY_COMPARE_WITH_TIMEOUT(recording.opened, 1, kTimeoutMs);
    QVERIFY(recording.failed_views.empty());
    const std::uint32_t whole_ms = 3 * EngineTestClips::kDurationMs;
    for (const ViewInfo& view : recording.player.info().views)
        QVERIFY2(near(view.duration_ms, whole_ms, kOneFrameBoundMs),
                 qPrintable(QString::number(view.duration_ms)));
    QVERIFY(near(recording.player.info().duration_ms, whole_ms, kOneFrameBoundMs));

    if (action == "exact seek" || action == "odd name") {
        QVERIFY(recording.player.pause());
        QVERIFY(recording.player.seek(4500, SeekMode::ExactFrame));
        const std::int64_t expected = EngineTestClips::frameTimeAt(4500);
        const QString shown = everyViewShows(recording, expected);
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        QVERIFY(recording.player.play());
        QTRY_VERIFY_WITH_TIMEOUT(recording.last(0) >= 4800, kTimeoutMs);
        const QString apart = inStepWhilePlaying(recording, 300ms);
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
    } else if (action == "keyframe seek") {
        QVERIFY(recording.player.seek(7600, SeekMode::NearestKeyframe));
        QTRY_VERIFY_WITH_TIMEOUT(recording.last(0) >= 6000 && recording.last(1) >= 6000, kTimeoutMs);
        QVERIFY(recording.last(0) <= 8000);
    } else {
        QVERIFY(recording.player.seek(2400, SeekMode::NearestKeyframe));
    }
    // On across the next join (or two) to the end of the last part.
    QTRY_COMPARE_WITH_TIMEOUT(recording.ended, 1, whole_ms + kTimeoutMs);
    QVERIFY(recording.failed_views.empty());
    for (int view : recording.allViews())
        QVERIFY2(recording.last(view) >= whole_ms - 2 * kOneFrameBoundMs,
                 qPrintable(QString::number(recording.last(view))));
}

void TestRecordingPlayer::viewOfParts_withAPartThatCannotPlay_isReported_data() {
    QTest::addColumn<QString>("middle");
    QTest::addColumn<std::uint32_t>("middle_duration_ms");
    QTest::addColumn<QString>("reason");
    const auto duration = static_cast<std::uint32_t>(EngineTestClips::kDurationMs);
    QTest::newRow("missing") << "missing" << duration << "part 2 of 3";
    QTest::newRow("a named pipe") << "fifo" << duration << "not a regular file";
    QTest::newRow("empty") << "empty" << duration << "the file is empty";
    QTest::newRow("length unknown") << "front" << 0u << "its length is unknown";
    QTest::newRow("a line break in its name") << "line break" << duration << "line break";
}

// Every part is checked before the view plays: a pipe among them would otherwise hold the
// view when playback reached it.
void TestRecordingPlayer::viewOfParts_withAPartThatCannotPlay_isReported() {
    QFETCH(QString, middle);
    QFETCH(std::uint32_t, middle_duration_ms);
    QFETCH(QString, reason);
    QString path = middle == "missing" ? clips_.missing
                   : middle == "fifo"  ? clips_.fifo
                   : middle == "empty" ? clips_.empty
                                       : clips_.front;
    if (middle == "line break") {
        path = folder_.filePath(QStringLiteral("drive\n2.mp4"));
        QFile::remove(path);
        QVERIFY(QFile::copy(clips_.front, path));
    }
    std::vector<ViewSource> views = threePartViews(path);
    views[0].parts[1].duration_ms = middle_duration_ms;

    TestRecording recording(2);
    QVERIFY(recording.player.open(views, FirstViewRule::MayBeMissing));
    QCOMPARE(recording.failed_views, std::vector<int>{0});
    QVERIFY2(recording.failure_reasons.front().contains(reason),
             qPrintable(recording.failure_reasons.front()));
    QVERIFY(recording.failure_reasons.front().contains(QStringLiteral("part 2 of 3")));
    // The rear view plays its own parts.
    QTRY_COMPARE_WITH_TIMEOUT(recording.opened, 1, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(recording.last(1) >= 300, kTimeoutMs);
}

// A card pulled out or a file deleted during a trip: the view halts where its data ends, and
// the reason names the part that is gone.
void TestRecordingPlayer::viewOfParts_whosePartIsGoneWhilePlaying_haltsNamingIt() {
    const QString third = folder_.filePath(QStringLiteral("gone_part.mp4"));
    QFile::remove(third);
    QVERIFY(QFile::copy(clips_.front, third));
    std::vector<ViewSource> views = threePartViews(clips_.front);
    views[0].parts[2].path = third;

    TestRecording recording(2);
    QVERIFY(recording.player.open(views));
    QTRY_COMPARE_WITH_TIMEOUT(recording.opened, 1, kTimeoutMs);
    QVERIFY(QFile::remove(third));
    QVERIFY(recording.player.seek(4000, SeekMode::NearestKeyframe));
    QTRY_COMPARE_WITH_TIMEOUT(recording.failure_kinds.size(), std::size_t(1),
                              3 * EngineTestClips::kDurationMs + kTimeoutMs);
    QCOMPARE(recording.failed_views.front(), 0);
    const PlaybackFailure failure = recording.player.failure(0);
    QVERIFY2(failure.reason.contains(QStringLiteral("part 3 of 3")) &&
                 failure.reason.contains(QStringLiteral("gone")),
             qPrintable(failure.reason));
    // It showed the first two parts.
    QVERIFY2(recording.last(0) >= 2 * EngineTestClips::kDurationMs - 2 * kOneFrameBoundMs,
             qPrintable(QString::number(recording.last(0))));
    QVERIFY(recording.last(0) < 2 * EngineTestClips::kDurationMs + 500);
    // The rear view plays on to its end.
    QTRY_COMPARE_WITH_TIMEOUT(recording.ended, 1, kTimeoutMs);
    QVERIFY(recording.last(1) >= 3 * EngineTestClips::kDurationMs - 2 * kOneFrameBoundMs);
}

// A camera's file may run a little past the length the trip gives it (the front camera's):
// each part ends where its stated length ends, so the pictures run on in order across the
// joins and the cameras stay in step.
void TestRecordingPlayer::viewOfParts_whosePartsRunLonger_endEachWhereItsLengthEnds() {
    constexpr std::uint32_t kStatedMs = 2000; // of files that hold 3000 ms
    std::vector<ViewSource> views = threePartViews(clips_.front);
    for (ViewSource& view : views)
        for (ViewPart& part : view.parts)
            part.duration_ms = kStatedMs;
    TestRecording recording(2);
    std::mutex shown_mutex;
    std::vector<std::uint32_t> shown; // the front view's picture times, in the order shown
    recording.player.setFrameHook([&](int view, std::uint32_t time_ms) {
        recording.last_ms[view] = time_ms;
        if (view == 0) {
            std::lock_guard lock(shown_mutex);
            shown.push_back(time_ms);
        }
    });
    QVERIFY(recording.player.open(views));
    QTRY_COMPARE_WITH_TIMEOUT(recording.opened, 1, kTimeoutMs);
    QVERIFY2(near(recording.player.info().duration_ms, 3 * kStatedMs, kOneFrameBoundMs),
             qPrintable(QString::number(recording.player.info().duration_ms)));
    QTRY_COMPARE_WITH_TIMEOUT(recording.ended, 1, 3 * EngineTestClips::kDurationMs + kTimeoutMs);
    recording.player.close();
    QVERIFY(recording.failed_views.empty());
    std::lock_guard lock(shown_mutex);
    QVERIFY(shown.size() > 100);
    for (std::size_t i = 1; i < shown.size(); ++i)
        QVERIFY2(
            shown[i] > shown[i - 1],
            qPrintable(
                QStringLiteral("picture %1 at %2 ms after %3 ms").arg(i).arg(shown[i]).arg(shown[i - 1])));
    QVERIFY2(shown.back() < 3 * kStatedMs && shown.back() >= 3 * kStatedMs - 2 * kOneFrameBoundMs,
             qPrintable(QString::number(shown.back())));
}
