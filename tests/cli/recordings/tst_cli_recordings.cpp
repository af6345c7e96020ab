#include "CliRun.h"
#include "TelemetryFixtures.h"

#include "core/recording/DemoDrive.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace trevano;

namespace {

using Cli = test::CliOutput;

// A run that has not ended within timeout_ms is killed and reported with exit code -1.
Cli cli(const QStringList& arguments, int timeout_ms = 180000) {
    return test::runCliInUtc(QStringLiteral(TREVANO_CLI_PATH), arguments, timeout_ms);
}

// The size in the first track header of an MP4 file ('tkhd' version 0: width and height
// as 16.16 numbers in its last eight bytes); an empty size when there is none.
QSize trackSize(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf("tkhd");
    if (at < 4 || bytes.size() < at - 4 + 92 || bytes[at + 4] != 0)
        return {};
    const auto word = [&](qsizetype offset) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + offset);
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    };
    const qsizetype box = at - 4;
    return QSize(int(word(box + 84) >> 16), int(word(box + 88) >> 16));
}

} // namespace

class TestCliRecordings : public QObject {
    Q_OBJECT

private:
    test::FixtureFolder m_dir;
    QString m_known; // sensor-only file with known samples

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
        RecordingOptions o;
        o.video_tracks.clear();
        o.sensor_samples = test::knownRecorderSamples();
        o.sensor_samples.push_back({2000, QByteArray("other kind of sample")});
        m_known = m_dir.write(QStringLiteral("known.mp4"), o);
    }

    void sensorsCsv() {
        const Cli c = cli({QStringLiteral("sensors"), m_known});
        QCOMPARE(c.exit_code, 0);
        const QList<QByteArray> expected{
            "slot,time_ms,kind,gx,gy,gz,status,latitude,longitude,speed,course,date_time",
            "0,0,M,0.000000,-2.000000,2.015748,,,,,,",
            "1,50,G,,,,V,,,,,Data Not Valid",
            "2,100,M,1.007874,-1.496063,0.000000,,,,,,",
            "3,1000,G,,,,A,37.387458,-121.972360,11,84.40,14-05-23 12:35:19",
            "4,1900,G,,,,A,37.387458,-121.972360,63,84.40,14-05-23 12:35:19",
        };
        QCOMPARE(c.lines, expected);
    }

    void sensorsTimeline() {
        const Cli c = cli({QStringLiteral("sensors"), m_known, QStringLiteral("--timeline")});
        QCOMPARE(c.exit_code, 0);
        // The seconds the data track covers (its last sample starts at 2000 ms), no longer
        // always 0 to 210 whatever the recording's length.
        const QList<QByteArray> expected{
            "second,slot",
            "0,1", // the 'V' record fills second 0
            "1,3",
            "2,4", // 1900 ms: second 1 is taken, moves on
        };
        QCOMPARE(c.lines, expected);
    }

    // Twenty minutes of data: every sample is listed, and the timeline runs to the last
    // second (the listing once stopped at 11 200 samples and at second 210).
    void twentyMinuteRecording() {
        RecordingRequest request;
        request.start_time = QDateTime(QDate(2014, 10, 23), QTime(12, 35, 19));
        request.duration_s = 1200;
        RecordingOptions o;
        o.sensor_samples = DemoDrive(request).samples();
        o.video_tracks = {VideoTrackOptions{32, 32, QStringLiteral("FRONT")}}; // one frame: quick to write
        o.frames_per_second = 1;
        o.duration_ms = 1000;
        const QString path = m_dir.write(QStringLiteral("twenty.mp4"), o);

        const Cli samples = cli({QStringLiteral("sensors"), path});
        QCOMPARE(samples.exit_code, 0);
        QCOMPARE(samples.lines.size(), 1 + 1200 * 11);
        QVERIFY2(samples.lines.last().startsWith("13199,1199900,M,"), samples.lines.last().constData());
        QVERIFY2(samples.lines[1 + 13190].startsWith("13190,1199050,G,,,,A,"),
                 samples.lines[1 + 13190].constData());

        const Cli timeline = cli({QStringLiteral("sensors"), path, QStringLiteral("--timeline")});
        QCOMPARE(timeline.exit_code, 0);
        QCOMPARE(timeline.lines.size(), 1 + 1200);
        QCOMPARE(timeline.lines[1 + 211], QByteArray("211,2322"));
        QCOMPARE(timeline.lines.last(), QByteArray("1199,13190"));

        const Cli probe = cli({QStringLiteral("probe"), path});
        QCOMPARE(probe.exit_code, 0);
        QVERIFY(probe.lines.contains("samples=13200"));
        QVERIFY(probe.lines.contains("gsensor=12000"));
        QVERIFY(probe.lines.contains("gps=1200"));
    }

    void probe() {
        const Cli c = cli({QStringLiteral("probe"), m_known, QStringLiteral("--single-file")});
        QCOMPARE(c.exit_code, 0);
        for (const char* line :
             {"samples=6", "gsensor=2", "gps=3", "video_tracks=0", "two_video=0", "duration_ms=2100"})
            QVERIFY2(c.lines.contains(line), line);
    }

    void unreadableFiles_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("sensors") << QStringLiteral("sensors");
        QTest::newRow("probe") << QStringLiteral("probe");
    }
    void unreadableFiles() {
        QFETCH(QString, command);
        const Cli missing = cli({command, m_dir.filePath(QStringLiteral("nothing.mp4"))});
        QVERIFY(missing.exit_code != 0);
        QVERIFY(missing.err.contains("cannot read"));
        QVERIFY(missing.lines.isEmpty());
        const Cli not_mp4 = cli({command, QStringLiteral(TREVANO_CLI_PATH)}); // a program, not a recording
        QVERIFY(not_mp4.exit_code != 0);
        QVERIFY(not_mp4.err.contains("cannot read"));
        const Cli usage = cli({command});
        QCOMPARE(usage.exit_code, 2);
    }

    // A pipe or a device is never opened (a read could block for ever) and the message
    // says why, rather than that the file does not exist.
    void nonRegularFilesAreRefused_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        for (const char* command : {"probe", "sensors"}) {
            QTest::addRow("%s, pipe", command) << QString::fromLatin1(command) << QStringLiteral("pipe");
            QTest::addRow("%s, device", command) << QString::fromLatin1(command) << QStringLiteral("device");
        }
    }
    void nonRegularFilesAreRefused() {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QString path = QStringLiteral("/dev/null");
        if (kind == QLatin1String("pipe")) {
            path = m_dir.filePath(QStringLiteral("pipe-%1").arg(command));
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 || QFileInfo::exists(path));
        }
        QElapsedTimer timer;
        timer.start();
        const Cli c = cli({command, path}, 20000);
        QVERIFY2(c.exit_code == 1,
                 qPrintable(QStringLiteral("exit %1 after %2 ms").arg(c.exit_code).arg(timer.elapsed())));
        QVERIFY2(c.err.contains(": not a regular file"), c.err.constData());
        QVERIFY2(!c.err.contains("no such file"), c.err.constData());
        QVERIFY(c.lines.isEmpty());
    }

    void missingFileIsNamedSo() {
        const Cli c = cli({QStringLiteral("probe"), m_dir.filePath(QStringLiteral("nothing.mp4"))});
        QCOMPARE(c.exit_code, 1);
        QVERIFY2(c.err.contains(": no such file"), c.err.constData());
    }

    void mkdemoWritesALibrary() {
        const QString folder = m_dir.filePath(QStringLiteral("demo"));
        const Cli c = cli({QStringLiteral("mkdemo"), folder, QStringLiteral("--count"), QStringLiteral("3"),
                           QStringLiteral("--seconds"), QStringLiteral("2")});
        QCOMPARE(c.exit_code, 0);
        QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
        QCOMPARE(names.size(), 6);
        QStringList kinds;
        for (const QString& name : names) {
            QVERIFY2(name.size() == 23 &&
                         (name.endsWith(QLatin1String("_1.mp4")) || name.endsWith(QLatin1String("_2.mp4"))),
                     qPrintable(name));
            kinds << name.left(3);
        }
        QVERIFY(kinds.contains(QStringLiteral("rec")));
        const QString front = QDir(folder).filePath(names.first());
        const Cli p = cli({QStringLiteral("probe"), front});
        QCOMPARE(p.exit_code, 0);
        QVERIFY(p.lines.contains("samples=22"));
        QVERIFY(p.lines.contains("video_tracks=1"));

        const QString single = m_dir.filePath(QStringLiteral("single"));
        QCOMPARE(cli({QStringLiteral("mkdemo"), single, QStringLiteral("--count"), QStringLiteral("1"),
                      QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--single-file")})
                     .exit_code,
                 0);
        const QStringList files = QDir(single).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const Cli s =
            cli({QStringLiteral("probe"), QDir(single).filePath(files[0]), QStringLiteral("--single-file")});
        QVERIFY(s.lines.contains("two_video=1"));
        QVERIFY(s.lines.contains("video_tracks=2"));
    }

    void mkdemoTakesSizesAndGrain() {
        // The same drive twice at chosen sizes, clean and with grain: each file's video
        // track has its size, and the grain costs the encoder many more bytes.
        const QString clean = m_dir.filePath(QStringLiteral("clean"));
        const QString grainy = m_dir.filePath(QStringLiteral("grainy"));
        for (const QString& folder : {clean, grainy}) {
            const Cli c = cli({QStringLiteral("mkdemo"), folder, QStringLiteral("--count"),
                               QStringLiteral("1"), QStringLiteral("--seconds"), QStringLiteral("1"),
                               QStringLiteral("--front"), QStringLiteral("320x240"), QStringLiteral("--rear"),
                               QStringLiteral("160x128"), QStringLiteral("--noise"),
                               folder == grainy ? QStringLiteral("8") : QStringLiteral("0")});
            QCOMPARE(c.exit_code, 0);
        }
        const auto file = [](const QString& folder, const char* ending) {
            const QStringList names =
                QDir(folder).entryList({QStringLiteral("*") + QLatin1String(ending)}, QDir::Files);
            return names.size() == 1 ? QDir(folder).filePath(names[0]) : QString();
        };
        QCOMPARE(trackSize(file(clean, "_1.mp4")), QSize(320, 240));
        QCOMPARE(trackSize(file(clean, "_2.mp4")), QSize(160, 128));
        QCOMPARE(trackSize(file(grainy, "_1.mp4")), QSize(320, 240));
        const qint64 clean_bytes = QFileInfo(file(clean, "_1.mp4")).size();
        const qint64 grainy_bytes = QFileInfo(file(grainy, "_1.mp4")).size();
        QVERIFY2(grainy_bytes > 2 * clean_bytes,
                 qPrintable(QStringLiteral("%1 vs %2 bytes").arg(grainy_bytes).arg(clean_bytes)));
    }

    void mkdemoRejectsBadArguments() {
        QCOMPARE(cli({QStringLiteral("mkdemo")}).exit_code, 2);
        QCOMPARE(cli({QStringLiteral("mkdemo"), m_dir.path(), QStringLiteral("--count"), QStringLiteral("x")})
                     .exit_code,
                 2);
        for (const char* size : {"1920", "1921x1080", "8x8", "1920x1080x2", "axb", "8192x1080"})
            QCOMPARE(
                cli({QStringLiteral("mkdemo"), m_dir.path(), QStringLiteral("--front"), QLatin1String(size)})
                    .exit_code,
                2);
        for (const char* level : {"-1", "65", "x"})
            QCOMPARE(
                cli({QStringLiteral("mkdemo"), m_dir.path(), QStringLiteral("--noise"), QLatin1String(level)})
                    .exit_code,
                2);
        QCOMPARE(cli({QStringLiteral("mkdemo"), m_dir.path(), QStringLiteral("--rear")}).exit_code, 2);
    }
};

QTEST_GUILESS_MAIN(TestCliRecordings)
#include "tst_cli_recordings.moc"
