// trevano-cli export: fast clips of a recording and of a trip, and its refusals.

#include "CliRun.h"
#include "DataTrackSamples.h"
#include "RecordingFixtures.h"

#include "core/library/TelemetryShiftPreferences.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/sensor/SensorTrackReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

using Cli = test::CliOutput;

// All export commands get a limit of 120000, twice that of the events tests, since they encode
// files.
Cli cli(const QStringList& arguments) {
    return test::runCliInUtc(QStringLiteral(TREVANO_CLI_PATH), arguments, 120000);
}

// Start of the first recording; the second starts 6 s later. The file names in failsWithTheReason
// carry this start.
const QDateTime kStart(QDate(2026, 7, 1), QTime(17, 5, 0));

// ffprobe's figures of one stream: "codec_type,duration,nb_frames".
QStringList streamFacts(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_type,duration,nb_frames"), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), path});
    p.waitForFinished(60000);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
}

// The presentation time of the clip's first picture, as ffprobe reads it.
QString firstPictureTime(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
             QStringLiteral("v"), QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time,flags"),
             QStringLiteral("-read_intervals"), QStringLiteral("%+#1"), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), path});
    p.waitForFinished(60000);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

QByteArray contents(const QString& path) {
    QFile f(path);
    // An empty array for a file that cannot be opened, so a missing clip fails the comparison
    // instead of the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder) {
    // Hidden files are listed too, so a stray temporary file left by a failed export does not
    // escape the "nothing written" checks.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestCliExport : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_card; // two recordings of one drive, each a front/rear pair of 6 s
    // Each holds the front and rear paths of one recording and an error that is filled when
    // writing fails.
    RecordingFiles m_first;
    RecordingFiles m_second;

    // An existing folder is reused as it is, so a folder shared between rows must only ever hold
    // what all of them leave behind.
    QString freshFolder(const QString& name) {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
        // Every check reads the clips with ffprobe, so the whole class is skipped without it.
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            QSKIP("ffprobe is not installed (scripts/setup.sh installs it)");
        m_card = freshFolder(QStringLiteral("card"));
        RecordingRequest request = test::smallRecording(QStringLiteral("rec"), kStart, 6);
        request.audio = AudioTrack::Absent; // the lengths of the files are then exactly 6 s
        m_first = RecordingWriter::writeRecording(m_card, request);
        // The second recording continues the drive where the first ends; another seed gives it
        // different pictures and samples.
        request.start_time = kStart.addSecs(6);
        request.seed = 2;
        m_second = RecordingWriter::writeRecording(m_card, request);
        QVERIFY2(m_first.ok() && m_second.ok(), qPrintable(m_first.error + m_second.error));
    }

    // A recording's pair, given by its rear file and marks in either form: each view from
    // the keyframe before the start mark (whole seconds here) to the end mark, the front file
    // with the data of that range, and the telemetry beside them as `telemetry` prints it.
    void exportsAPairFromTheKeyframeBeforeTheMark_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("seconds") << "1.4"
                                 << "4.5";
        QTest::newRow("clock") << "00:00:01.400"
                               << "0:04.500";
    }
    void exportsAPairFromTheKeyframeBeforeTheMark() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        // The data tag is in the folder name, so the two rows write to separate folders.
        const QString out = freshFolder(QStringLiteral("pair_") + QTest::currentDataTag());
        // The export is given the rear file, and still writes both views and the front's
        // telemetry.
        const Cli c =
            cli({QStringLiteral("export"), m_first.rear_path, QStringLiteral("--from"), from,
                 QStringLiteral("--to"), to, QStringLiteral("-o"), out + QStringLiteral("/clip.mp4")});
        QCOMPARE(c.exit_code, 0);
        const QString front = out + QStringLiteral("/clip_front.mp4");
        const QString rear = out + QStringLiteral("/clip_rear.mp4");
        const QString gpx = out + QStringLiteral("/clip.gpx");
        const QString csv = out + QStringLiteral("/clip.csv");
        // stdout names the written files, one a line, in this order. Each is derived from the -o
        // name: "clip.mp4" gives clip_front.mp4, clip_rear.mp4, clip.gpx and clip.csv.
        QCOMPARE(c.lines, (QList<QByteArray>{front.toUtf8(), rear.toUtf8(), gpx.toUtf8(), csv.toUtf8()}));
        QVERIFY2(c.err.contains("export: 100 %"), c.err.constData());
        // The start mark of 1.4 s falls back to the keyframe at 1.0 s, hence 400 ms early.
        QVERIFY2(c.err.contains("the clip begins 400 ms early"), c.err.constData());

        // 1.0 s to 4.5 s: 105 pictures in each file, the first a keyframe at 0.
        // The data track, then the motion track: a sample a moment, less the fixes the
        // receiver gave neither a place nor a time (two at the drive's start).
        QCOMPARE(streamFacts(front),
                 (QStringList{"video,3.500000,105", "data,3.500000,39", "data,3.500000,37"}));
        QCOMPARE(streamFacts(rear), QStringList{"video,3.500000,105"});
        QCOMPARE(firstPictureTime(front), QStringLiteral("0.000000,K_"));
        QCOMPARE(firstPictureTime(rear), QStringLiteral("0.000000,K_"));

        // The samples the source's data track holds between 1000 and 4500 ms; the clip must carry
        // exactly these.
        const std::vector<SensorSample> expected =
            test::samplesInRange(test::dataTrackSamples(m_first.front_path), 1000, 4500);
        QCOMPARE(expected.size(), std::size_t(39)); // 35 G-sensor samples and 4 fixes
        QCOMPARE(test::dataTrackSamples(front), expected);

        const Cli telemetry_csv = cli({QStringLiteral("telemetry"), front});
        QCOMPARE(telemetry_csv.exit_code, 0);
        // The CSV beside the clip is byte for byte what `telemetry` prints for the clip's front
        // file.
        QCOMPARE(contents(csv), telemetry_csv.out);
        const Cli telemetry_gpx = cli({QStringLiteral("telemetry"), front, QStringLiteral("--gpx")});
        QCOMPARE(contents(gpx), telemetry_gpx.out);
        QVERIFY(telemetry_gpx.out.contains("<trkpt")); // the receiver has its fix by then
    }

    // The data shift: the one given, else the one the viewer kept for the recording (here in
    // its preferences, the recording being in no library). The clip's data track holds the
    // recording's samples moved by it, the first dated at the clip's start.
    void exportsWithTheDataShift_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<int>("kept_ms"); // in the preferences; 0: none
        QTest::addColumn<int>("applied_ms");
        QTest::newRow("given") << QStringList{"--shift-ms", "1000"} << 0 << 1000;
        QTest::newRow("kept") << QStringList{} << 1500 << 1500;
        // A given shift of -500 overrides the 1500 kept in the preferences.
        QTest::newRow("given wins") << QStringList{"--shift-ms", "-500"} << 1500 << -500;
        QTest::newRow("none") << QStringList{} << 0 << 0;
    }
    void exportsWithTheDataShift() {
        QFETCH(QStringList, given);
        QFETCH(int, kept_ms);
        QFETCH(int, applied_ms);
        const QString tag =
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString out = freshFolder(QStringLiteral("shift_") + tag);
        test::CliOptions options;
        options.timeout_ms = 120000;
        // Each row gets its own configuration and data folders, so the shift kept by one row never
        // reaches another.
        options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                                   freshFolder(QStringLiteral("config_") + tag));
        options.environment.insert(QStringLiteral("XDG_DATA_HOME"),
                                   freshFolder(QStringLiteral("data_") + tag));
        // Stores the shift for the front file in that row's Trevano.conf; an empty string means it
        // was written.
        if (kept_ms != 0)
            QCOMPARE(TelemetryShiftPreferences(options.environment.value(QStringLiteral("XDG_CONFIG_HOME")) +
                                               QStringLiteral("/Trevano/Trevano.conf"))
                         .setShift(m_first.front_path, kept_ms),
                     QString());
        const Cli c = test::runCliInUtc(QStringLiteral(TREVANO_CLI_PATH),
                                        QStringList{QStringLiteral("export"), m_first.front_path,
                                                    QStringLiteral("--from"), QStringLiteral("1"),
                                                    QStringLiteral("--to"), QStringLiteral("4"),
                                                    QStringLiteral("-o"), out + QStringLiteral("/clip.mp4")} +
                                            given,
                                        options);
        QCOMPARE(c.exit_code, 0);
        // The note is printed only when the shift comes from the preferences, not when it is given
        // or there is none.
        QCOMPARE(c.err.contains("the telemetry is shifted by +1.5 s (kept in the preferences)"),
                 given.isEmpty() && kept_ms != 0);

        std::vector<SensorSample> expected;
        for (const SensorSample& sample : test::dataTrackSamples(m_first.front_path)) {
            // Example: with a shift of 1000, a sample at 500 ms lies at 1500 ms, inside the clip
            // from 1000 to 4000 ms, and is expected at 500 ms of the clip.
            const qint64 at = qint64(sample.time_ms) + applied_ms;
            if (at >= 1000 && at < 4000)
                expected.push_back({std::uint32_t(at - 1000), sample.bytes});
        }
        // More than 20 samples, so the comparison cannot pass on a nearly empty track.
        QVERIFY(expected.size() > 20);
        // The clip's first sample is dated at its start, whatever its shifted time.
        expected.front().time_ms = 0;
        QCOMPARE(test::dataTrackSamples(out + QStringLiteral("/clip_front.mp4")), expected);
    }

    // A folder's trip: the files of the drive play one after another; the clip runs from
    // the first into the second, its data track continued.
    void exportsATripOfAFolder() {
        const QString out = freshFolder(QStringLiteral("trip"));
        // 4 s to 8 s spans the first file's last 2 s and the second's first 2 s; 4 s at 30
        // pictures a second is 120.
        const Cli c =
            cli({QStringLiteral("export"), m_card, QStringLiteral("--trip"), QStringLiteral("1"),
                 QStringLiteral("--from"), QStringLiteral("4"), QStringLiteral("--to"), QStringLiteral("8"),
                 QStringLiteral("--no-sound"), QStringLiteral("-o"), out + QStringLiteral("/trip.mp4")});
        QCOMPARE(c.exit_code, 0);
        // Four files listed, as for a single recording.
        QCOMPARE(c.lines.size(), 4);
        const QString front = out + QStringLiteral("/trip_front.mp4");
        QCOMPARE(streamFacts(front),
                 (QStringList{"video,4.000000,120", "data,4.000000,44", "data,4.000000,42"}));
        QCOMPARE(streamFacts(out + QStringLiteral("/trip_rear.mp4")), QStringList{"video,4.000000,120"});
        std::vector<SensorSample> expected =
            test::samplesInRange(test::dataTrackSamples(m_first.front_path), 4000, 8000);
        // The second file's samples, taken with the 6000 ms at which it starts in the trip, follow
        // the first's in the clip's data track.
        const std::vector<SensorSample> later =
            test::samplesInRange(test::dataTrackSamples(m_second.front_path), 4000, 8000, 6000);
        expected.insert(expected.end(), later.begin(), later.end());
        QCOMPARE(test::dataTrackSamples(front), expected);
    }

    // An exact clip with the overlay needs fonts: the command draws without a display,
    // whatever the environment says about one. Side by side, both views at the front's
    // height (the rear 192x144 becomes 320x240), cut to the frame; the overlay's panel
    // changes the picture where it is drawn.
    void exportsAnExactClipWithItsOverlay() {
        const QString out = freshFolder(QStringLiteral("exact"));
        test::CliOptions no_display;
        no_display.timeout_ms = 120000;
        // QT_QPA_PLATFORM set empty, so the command has to draw the overlay without relying on a
        // display.
        no_display.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
        const auto run = [&](const QString& name, const QStringList& extra) {
            return test::runCliInUtc(
                QStringLiteral(TREVANO_CLI_PATH),
                QStringList{QStringLiteral("export"), m_first.front_path, QStringLiteral("--from"),
                            QStringLiteral("1.4"), QStringLiteral("--to"), QStringLiteral("4.5"),
                            QStringLiteral("--exact"), QStringLiteral("--layout"), QStringLiteral("side"),
                            QStringLiteral("-o"), out + QLatin1Char('/') + name} +
                    extra,
                no_display);
        };
        // The two runs differ only in --overlay, so any pixel difference between them comes from
        // the overlay.
        const Cli with_overlay = run(QStringLiteral("overlay.mp4"), {QStringLiteral("--overlay")});
        QVERIFY2(with_overlay.exit_code == 0, with_overlay.err.constData());
        const Cli plain = run(QStringLiteral("plain.mp4"), {});
        QVERIFY2(plain.exit_code == 0, plain.err.constData());
        // An exact clip starts at the mark itself: 1.4 s to 4.5 s is 3.1 s, or 93 pictures, with
        // no keyframe rounding.
        QCOMPARE(streamFacts(out + QStringLiteral("/overlay.mp4")),
                 (QStringList{"video,3.100000,93", "data,3.100000,34", "data,3.100000,33"}));

        const auto picture = [&](const QString& name) {
            const QString png = out + QLatin1Char('/') + name + QStringLiteral(".png");
            QProcess p;
            // A single picture 1 s into each clip, the same moment in both, saved as PNG for
            // comparison.
            p.start(QStringLiteral("ffmpeg"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-ss"), QStringLiteral("1"), QStringLiteral("-i"),
                     out + QLatin1Char('/') + name + QStringLiteral(".mp4"), QStringLiteral("-frames:v"),
                     QStringLiteral("1"), png});
            p.waitForFinished(60000);
            return QImage(png).convertToFormat(QImage::Format_RGB32);
        };
        const QImage a = picture(QStringLiteral("overlay"));
        const QImage b = picture(QStringLiteral("plain"));
        // 640x240: the front's 320x240 beside the rear scaled from 192x144 to 320x240.
        QCOMPARE(a.size(), QSize(640, 240));
        QCOMPARE(b.size(), a.size());
        // Pixels that differ clearly, in the upper left quarter (the readouts) and the lower
        // right one (no overlay there).
        const auto differing = [&](QRect area) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40;
            return count;
        };
        // More than 500 of the 19200 pixels in the upper left quarter of the front view change
        // where the readouts are drawn.
        QVERIFY2(differing(QRect(0, 0, 160, 120)) > 500, "the overlay's readouts are not in the picture");
        // Fewer than 50 in the lower right quarter of the front view, where nothing is drawn.
        QVERIFY2(differing(QRect(160, 120, 160, 120)) < 50, "the picture changed where nothing is drawn");
    }

    // Blurring is done by the vision module, loaded when a clip is blurred: a program
    // without it beside it or in its prefix exports nothing and says what is missing; the
    // built one, beside its module, blurs.
    void blurringNeedsTheVisionModule() {
        const QString alone = freshFolder(QStringLiteral("alone"));
        const QString program = alone + QStringLiteral("/trevano-cli");
        // A copy of the program in a folder of its own, with no module beside it.
        QVERIFY(QFile::copy(QStringLiteral(TREVANO_CLI_PATH), program));
        test::CliOptions options;
        options.timeout_ms = 120000;
        // Emptied for both runs, so the copy has only its own folder and prefix to look in, and
        // the built program finds its module without it.
        options.environment.insert(QStringLiteral("TREVANO_VISION_MODULE"), QString());
        const auto run = [&](const QString& cli_program, const QString& name) {
            return test::runCliInUtc(cli_program,
                                     {QStringLiteral("export"), m_first.front_path, QStringLiteral("--from"),
                                      QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("2"),
                                      QStringLiteral("--exact"), QStringLiteral("--blur"),
                                      QStringLiteral("faces,plates"), QStringLiteral("-o"),
                                      alone + QLatin1Char('/') + name},
                                     options);
        };
        const Cli without = run(program, QStringLiteral("without.mp4"));
        QCOMPARE(without.exit_code, 1);
        // Exit 1, and the message names what is missing and where it looked, beginning with the
        // file beside the program.
        QVERIFY2(without.err.startsWith("trevano-cli export: the vision module (faces and plates) is missing: "
                                        "looked for " +
                                        alone.toUtf8() + "/libtrevano-vision.so, "),
                 without.err.constData());
        // Refused before anything is written: the folder still holds only the program.
        QCOMPARE(filesIn(alone), QStringList{QStringLiteral("trevano-cli")});

        // The built program writes into the same folder, and its clip with blurring is not empty.
        const Cli with = run(QStringLiteral(TREVANO_CLI_PATH), QStringLiteral("with.mp4"));
        QVERIFY2(with.exit_code == 0, with.err.constData());
        QVERIFY(QFileInfo(alone + QStringLiteral("/with.mp4")).size() > 0);
    }

    void refusesBadArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        // Appended to most rows so that each row has exactly one thing wrong; "no source" is these
        // arguments alone.
        const QStringList marks{"--from", "1", "--to", "2", "-o", "x.mp4"};
        QTest::newRow("no source") << marks << QByteArray("no recording or folder given");
        QTest::newRow("no end") << QStringList{"f.mp4", "--from", "1", "-o", "x.mp4"}
                                << QByteArray("--from and --to are needed");
        QTest::newRow("no output") << QStringList{"f.mp4", "--from", "1", "--to", "2"}
                                   << QByteArray("-o OUT is needed");
        // 75 is not a valid count of seconds in a clock time, so "1:75" is refused as a time.
        QTest::newRow("bad time") << QStringList{"f.mp4", "--from", "1:75", "--to", "2", "-o", "x.mp4"}
                                  << QByteArray("--from '1:75' is not a time");
        QTest::newRow("end first") << QStringList{"f.mp4", "--from", "5", "--to", "2", "-o", "x.mp4"}
                                   << QByteArray("The end mark must come after the start mark.");
        QTest::newRow("layout") << QStringList{"f.mp4", "--layout", "grid"} + marks
                                << QByteArray("unknown layout 'grid'");
        // Fast export writes each view to its own file, so a side-by-side layout is refused.
        QTest::newRow("fast side by side") << QStringList{"f.mp4", "--layout", "side"} + marks
                                           << QByteArray("Fast export copies each view to its own file");
        // Blurring requires --exact; the next row adds it to reach the check on targets.
        QTest::newRow("fast blur") << QStringList{"f.mp4", "--blur", "faces"} + marks
                                   << QByteArray("Blurring needs exact export.");
        QTest::newRow("blur target") << QStringList{"f.mp4", "--exact", "--blur", "cats"} + marks
                                     << QByteArray("unknown blur target 'cats'");
        QTest::newRow("trip number") << QStringList{"f.mp4", "--trip", "0"} + marks
                                     << QByteArray("--trip needs a trip number from 1");
        QTest::newRow("shift in seconds")
            << QStringList{"f.mp4", "--shift-ms", "1.5"} + marks
            << QByteArray("--shift-ms: '1.5' is not a whole number of milliseconds");
        QTest::newRow("shift too far") << QStringList{"f.mp4", "--shift-ms", "-600001"} + marks
                                       << QByteArray("--shift-ms: -600001 ms lies beyond");
        QTest::newRow("unknown switch")
            << QStringList{"f.mp4", "--fast"} + marks << QByteArray("unexpected argument '--fast'");
    }
    // Arguments are refused before any file is touched: exit 2, the command's name as prefix, and
    // nothing on stdout.
    void refusesBadArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const Cli c = cli(QStringList{QStringLiteral("export")} + arguments);
        QCOMPARE(c.exit_code, 2);
        QVERIFY2(c.err.startsWith("trevano-cli export: " + message), c.err.constData());
        QVERIFY(c.out.isEmpty());
    }

    // A file that is not there, an output folder that is not there, a trip that is not
    // there: exit 1 with the reason, nothing written.
    void failsWithTheReason_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        // Only the "_1" files exist on the card, so this name reads as missing.
        QTest::newRow("missing file") << "card/rec_260701_170500_9.mp4"
                                      << "fail/x.mp4"
                                      << "cannot read %1/card/rec_260701_170500_9.mp4: no such file";
        QTest::newRow("missing folder") << "card/rec_260701_170500_1.mp4"
                                        << "fail/no/x.mp4"
                                        << "Cannot write %1/fail/no/x.mp4: its folder does not exist";
        // The recordings last 6 s, so a start of 7 s lies past the end.
        QTest::newRow("start past the end")
            << "card/rec_260701_170500_1.mp4"
            << "fail/x.mp4"
            << "The start mark (0:07) lies past the end of the recording (0:06).";
    }
    void failsWithTheReason() {
        QFETCH(QString, source);
        QFETCH(QString, output);
        QFETCH(QString, message);
        // Every row writes into the same "fail" folder, which stays empty only if no row writes
        // anything.
        const QString out = freshFolder(QStringLiteral("fail"));
        // Only the "start past the end" row starts at 7 s; the others start at 1 s, and all end at
        // 8 s.
        const QString from = QTest::currentDataTag() == QByteArray("start past the end") ? "7" : "1";
        const Cli c =
            cli({QStringLiteral("export"), m_dir.filePath(source), QStringLiteral("--from"), from,
                 QStringLiteral("--to"), QStringLiteral("8"), QStringLiteral("-o"), m_dir.filePath(output)});
        QCOMPARE(c.exit_code, 1);
        // "%1" stands for the temporary folder's path, which is only known at run time; messages
        // without it are compared as they are.
        QCOMPARE(c.err.trimmed(),
                 ("trevano-cli export: " +
                  (message.contains(QLatin1String("%1")) ? message.arg(m_dir.path()) : message))
                     .toUtf8());
        QVERIFY(c.out.isEmpty());
        // Checks that a failed export leaves no partial files behind.
        QCOMPARE(filesIn(out), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCliExport)
#include "tst_cli_export.moc"
