#include "DamagedRecordingCorpus.h"

#include "../../engine/player/PlayerProbe.h"
#include "../../engine/player/TestFrameSink.h"
#include "core/recording/RecordingWriter.h"
#include "engine/PlaybackClock.h"
#include "engine/ViewPlayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <chrono>

using namespace trevano;
using namespace trevano::test;

Q_DECLARE_METATYPE(trevano::test::DamageOutcome)
Q_DECLARE_METATYPE(trevano::MoovPlacement)

namespace {

int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

int openFileCount() {
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

// Long enough for a one-second clip at double speed, with room for a slow machine.
constexpr int kPlayTimeoutMs = 8000;
// The recordings cut while they play: long enough that the player cannot have read
// them to the end before the cut.
constexpr int kCutRecordingMs = 10'000;
// A cut recording plays at double speed to where its data ends; room for a slow machine.
constexpr int kCutReportTimeoutMs = 3 * kCutRecordingMs;

bool writeCutRecording(const QString& path, MoovPlacement placement, QString* error) {
    RecordingOptions options;
    options.video_tracks = {VideoTrackOptions{160, 120, QStringLiteral("FRONT"), CameraFacing::Forward}};
    options.duration_ms = kCutRecordingMs;
    // No sound: the sound system's first use starts threads that live as long as the
    // program, which the count of threads left behind would take for the player's.
    options.audio = AudioTrack::Absent;
    options.sensor_track = SensorTrack::Absent;
    options.moov_placement = placement;
    return RecordingWriter::writeFile(path, options, error);
}

// Offset of a top-level box, walking the boxes from the start; -1 if none.
qint64 boxOffset(const QString& path, const QByteArray& type) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    qint64 offset = 0;
    while (offset + 8 <= bytes.size()) {
        const auto size =
            qint64(quint32(quint8(bytes[offset])) << 24 | quint32(quint8(bytes[offset + 1])) << 16 |
                   quint32(quint8(bytes[offset + 2])) << 8 | quint32(quint8(bytes[offset + 3])));
        if (bytes.mid(offset + 4, 4) == type)
            return offset;
        if (size < 8)
            return -1;
        offset += size;
    }
    return -1;
}

// One view player on its own clock, drawing into a test sink, its reports counted.
struct ProbedPlayer {
    PlaybackClock clock;
    TestFrameSink sink;
    ViewPlayer engine{clock};
    PlayerProbe probe{engine};

    ProbedPlayer() { engine.setFrameSink(&sink); }
};

} // namespace

// Opening each damaged recording for playback: the player refuses it at once or plays
// what it can and halts at the end; either way it leaves no thread or file behind.
class TestDamagedPlayback : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playbackEndsCleanly_data();
    void playbackEndsCleanly();
    void cutWhilePlaying_isReportedAndLeavesNothingBehind_data();
    void cutWhilePlaying_isReportedAndLeavesNothingBehind();

private:
    QTemporaryDir dir_;
    QList<DamagedRecording> corpus_;
};

void TestDamagedPlayback::initTestCase() {
    QVERIFY(dir_.isValid());
    QString error;
    corpus_ = DamagedRecordingCorpus::write(dir_.filePath("card"), &error);
    QVERIFY2(!corpus_.isEmpty(), qPrintable(error));
}

void TestDamagedPlayback::playbackEndsCleanly_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<DamageOutcome>("outcome");
    for (const DamagedRecording& item : corpus_)
        QTest::newRow(qPrintable(item.label)) << item.path << item.outcome;
}

void TestDamagedPlayback::playbackEndsCleanly() {
    QFETCH(QString, path);
    QFETCH(DamageOutcome, outcome);

    const int threads_before = threadCount();
    const int files_before = openFileCount();
    {
        ProbedPlayer player;
        auto& [clock, sink, engine, probe] = player;

        const ViewSource source{path};
        ViewInfo info;
        const bool described = engine.describe(source, info);
        const bool started = engine.start(source, SoundChoice::WithSound);
        if (outcome == DamageOutcome::Readable) {
            QVERIFY(described);
            QVERIFY(started);
        }
        if (outcome == DamageOutcome::Unreadable) {
            QVERIFY(!described);
            QVERIFY(!started);
        }
        if (!started) {
            QCOMPARE(engine.status().state, PlaybackState::Idle);
        } else {
            clock.setSpeed(200);
            // It halts at the end of what it could play, or the player stops it.
            QTRY_VERIFY_WITH_TIMEOUT(engine.status().state == PlaybackState::Ended ||
                                         engine.status().state == PlaybackState::Idle,
                                     kPlayTimeoutMs);
            if (outcome == DamageOutcome::Readable) {
                QCOMPARE(probe.opens(), 1);
                QVERIFY(sink.count() > 0);
                // A whole recording ends; it is not cut short.
                QVERIFY2(!engine.failure().failed(), qPrintable(engine.failure().reason));
                QCOMPARE(probe.failures(), 0);
            }
            engine.stop();
        }
        engine.close();
    }
    QTRY_COMPARE(threadCount(), threads_before);
    QCOMPARE(openFileCount(), files_before);
}

void TestDamagedPlayback::cutWhilePlaying_isReportedAndLeavesNothingBehind_data() {
    QTest::addColumn<MoovPlacement>("placement");
    QTest::addColumn<int>("kept_percent"); // of the media data; -1: only the movie box at the end is cut
    QTest::addColumn<bool>("reported");
    const MoovPlacement last = MoovPlacement::AfterMediaData;
    const MoovPlacement first = MoovPlacement::BeforeMediaData;
    QTest::newRow("movie box last, cut to nothing") << last << 0 << true;
    QTest::newRow("movie box last, cut to 30 %") << last << 30 << true;
    QTest::newRow("movie box last, cut to 70 %") << last << 70 << true;
    QTest::newRow("movie box first, cut to 40 %") << first << 40 << true;
    QTest::newRow("movie box first, cut to 90 %") << first << 90 << true;
    // The player read the movie box when it opened the file; every picture still plays.
    QTest::newRow("movie box last, only it cut") << last << -1 << false;
}

// A recording cut short while it plays: the player plays what is left, halts and says
// the file was cut short, within a bounded wait; where nothing that plays was lost it
// reaches the end as usual. Either way it leaves no thread or file behind.
void TestDamagedPlayback::cutWhilePlaying_isReportedAndLeavesNothingBehind() {
    QFETCH(MoovPlacement, placement);
    QFETCH(int, kept_percent);
    QFETCH(bool, reported);

    const QString path = dir_.filePath(QStringLiteral("cut_%1_%2.mp4").arg(int(placement)).arg(kept_percent));
    QString error;
    QVERIFY2(writeCutRecording(path, placement, &error), qPrintable(error));
    const qint64 size = QFileInfo(path).size();
    const qint64 movie_box = boxOffset(path, "moov");
    const qint64 data_start = boxOffset(path, "mdat");
    QVERIFY(movie_box > 0 && data_start > 0);
    // The media data runs to the movie box when that comes last, to the end otherwise.
    const qint64 data_end = placement == MoovPlacement::BeforeMediaData ? size : movie_box;
    const qint64 cut_size =
        kept_percent < 0 ? movie_box + 16 : data_start + (data_end - data_start) * kept_percent / 100;

    const int threads_before = threadCount();
    const int files_before = openFileCount();
    {
        ProbedPlayer player;
        auto& [clock, sink, engine, probe] = player;

        QVERIFY(engine.start(ViewSource{path}, SoundChoice::WithSound));
        QTRY_VERIFY_WITH_TIMEOUT(probe.lastFrame() >= 200, kPlayTimeoutMs);
        QVERIFY(QFile::resize(path, cut_size));
        clock.setSpeed(200);

        QTRY_VERIFY_WITH_TIMEOUT(probe.failures() + probe.stops() > 0, kCutReportTimeoutMs);
        QCOMPARE(engine.status().state, PlaybackState::Ended);
        const PlaybackFailure failure = engine.failure();
        if (reported) {
            QCOMPARE(probe.failures(), 1);
            QCOMPARE(probe.stops(), 0);
            QCOMPARE(failure.kind, PlaybackFailureKind::CutShort);
            QVERIFY2(failure.reason.contains(QStringLiteral("cut short")), qPrintable(failure.reason));
            QVERIFY(failure.reached_ms < std::uint32_t(kCutRecordingMs));
        } else {
            QCOMPARE(probe.stops(), 1);
            QCOMPARE(probe.failures(), 0);
            QVERIFY2(!failure.failed(), qPrintable(failure.reason));
            QVERIFY(probe.lastFrame() >= kCutRecordingMs - 100);
        }
        engine.stop();
        engine.close();
    }
    QTRY_COMPARE(threadCount(), threads_before);
    QCOMPARE(openFileCount(), files_before);
}

QTEST_GUILESS_MAIN(TestDamagedPlayback)
#include "tst_damaged_playback.moc"
