#include "DamagedRecordingCorpus.h"

#include "../../engine/player/PlayerProbe.h"
#include "../../engine/player/TestFrameSink.h"
#include "engine/PlaybackClock.h"
#include "engine/PlayerEngine.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <chrono>

using namespace trevano;
using namespace trevano::test;

Q_DECLARE_METATYPE(trevano::test::DamageOutcome)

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

} // namespace

// Opening each damaged recording for playback: the player refuses it at once or plays
// what it can and halts at the end; either way it leaves no thread or file behind.
class TestDamagedPlayback : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playbackEndsCleanly_data();
    void playbackEndsCleanly();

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
        PlaybackClock clock;
        TestFrameSink sink;
        PlayerEngine engine(clock);
        PlayerProbe probe(engine);
        VideoParameters video;
        video.valid_mask = VideoParameters::kViewValid;
        video.view = &sink;
        engine.setVideoParameters(video);

        StartParameters parameters;
        parameters.path = path;
        ContentInfo info;
        ContentDetail detail;
        const bool described = engine.contentInfo(parameters, info, detail);
        const bool started = engine.start(parameters);
        if (outcome == DamageOutcome::Readable) {
            QVERIFY(described);
            QVERIFY(started);
        }
        if (outcome == DamageOutcome::Unreadable) {
            QVERIFY(!described);
            QVERIFY(!started);
        }
        if (!started) {
            QCOMPARE(engine.status().code, PlayerStatusCode::Idle);
        } else {
            engine.setSpeed(200);
            // It halts at the end of what it could play, or the player stops it.
            QTRY_VERIFY_WITH_TIMEOUT(engine.status().code == PlayerStatusCode::Ended ||
                                         engine.status().code == PlayerStatusCode::Idle,
                                     kPlayTimeoutMs);
            if (outcome == DamageOutcome::Readable) {
                QCOMPARE(probe.opens(), 1);
                QVERIFY(sink.count() > 0);
            }
            // The data track reads to its end, whatever its tables claim.
            std::array<std::uint8_t, 1024> buffer{};
            std::uint32_t length = 0;
            std::uint32_t time_ms = 0;
            int samples = 0;
            while (engine.readTextSample(buffer, length, time_ms) >= 0 && samples <= 20000) {
                QVERIFY(length <= buffer.size());
                ++samples;
            }
            QVERIFY(samples <= 20000);
            engine.stop();
        }
        engine.close();
    }
    QTRY_COMPARE(threadCount(), threads_before);
    QCOMPARE(openFileCount(), files_before);
}

QTEST_GUILESS_MAIN(TestDamagedPlayback)
#include "tst_damaged_playback.moc"
