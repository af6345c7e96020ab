// trevano-cli telemetry and the telemetry lines of probe.

#include "CliRun.h"
#include "RealFiles.h"
#include "TelemetryFixtures.h"
#include "TeslaSeiFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace trevano;

namespace {

using Cli = test::CliOutput;

// A run that has not ended within timeout_ms is killed and reported with exit code -1.
Cli cli(const QStringList& arguments, int timeout_ms = 60000) {
    // A 60-second default timeout applies unless a test passes another.
    return test::runCliInUtc(QStringLiteral(TREVANO_CLI_PATH), arguments, timeout_ms);
}

struct TrackPoint {
    double latitude = 0;
    double longitude = 0;
    QString time;
};

// The track points of a GPX 1.1 document; false when it does not read as one.
bool readGpx(const QByteArray& bytes, QList<TrackPoint>& points) {
    // The gpx flag is set only by a root element in the GPX 1.1 namespace that also has
    // version="1.1". Any XML error ends the read with false straight away.
    QXmlStreamReader xml(bytes);
    bool gpx = false;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("gpx"))
                gpx = xml.namespaceUri() == QLatin1String("http://www.topografix.com/GPX/1/1") &&
                      xml.attributes().value(QLatin1String("version")) == QLatin1String("1.1");
            if (xml.name() == QLatin1String("trkpt"))
                points.append({xml.attributes().value(QLatin1String("lat")).toDouble(),
                               xml.attributes().value(QLatin1String("lon")).toDouble(),
                               {}});
            // A time seen before any trkpt is skipped; otherwise it goes to the most recent point.
            if (xml.name() == QLatin1String("time") && !points.isEmpty())
                points.last().time = xml.readElementText();
        }
        if (xml.hasError())
            return false;
    }
    return gpx && !xml.hasError();
}

} // namespace

class TestCliTelemetry : public QObject {
    Q_OBJECT

private:
    // Holds known.mp4, plain.mp4 and the files later tests write, all under one folder for the
    // whole test object.
    test::FixtureFolder m_dir;
    QString m_known; // the recorder's data track with known samples
    QString m_plain; // a video without telemetry

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
        RecordingOptions o;
        o.video_tracks.clear();
        // The shared sample set whose decoded values the CSV, GPX, shift and probe tests all spell
        // out.
        o.sensor_samples = test::knownRecorderSamples();
        m_known = m_dir.write(QStringLiteral("known.mp4"), o);
        RecordingOptions plain;
        // No sensor track and a 200 ms length give a readable video that carries no telemetry at
        // all.
        plain.sensor_track = SensorTrack::Absent;
        plain.duration_ms = 200;
        m_plain = m_dir.write(QStringLiteral("plain.mp4"), plain);
    }

    void csv() {
        const Cli c = cli({QStringLiteral("telemetry"), m_known});
        QCOMPARE(c.exit_code, 0);
        // Two sections separated by an empty line: fixes, then acceleration. The fix at 50 has
        // every field empty, and the fixes at 1000 and 1900 share one UTC but differ in speed.
        const QList<QByteArray> expected{
            "Recorder data track",
            "time_ms,utc,latitude,longitude,altitude_m,speed_kmh,course_deg",
            "50,,,,,,",
            "1000,2014-05-23T12:35:19.000Z,37.3874583,-121.9723600,,18.52,84.40",
            "1900,2014-05-23T12:35:19.000Z,37.3874583,-121.9723600,,102.42,84.40",
            "",
            "time_ms,x_g,y_g,z_g",
            "0,0.000000,-2.000000,2.015748",
            "100,1.007874,-1.496063,0.000000",
        };
        QCOMPARE(c.lines, expected);
        QVERIFY(c.err.isEmpty());
    }

    void gpx() {
        const Cli c = cli({QStringLiteral("telemetry"), m_known, QStringLiteral("--gpx")});
        QCOMPARE(c.exit_code, 0);
        QList<TrackPoint> points;
        QVERIFY2(readGpx(c.out, points), c.out.constData());
        // The fix written while the receiver searched is left out.
        QCOMPARE(points.size(), 2);
        // A degrees-and-minutes conversion: 37 + 23.2475/60 = 37.3874583, the same latitude the
        // CSV shows. The longitude is negative, at 121 + 58.3416/60 = 121.97236.
        QVERIFY(qAbs(points[0].latitude - (37 + 23.2475 / 60)) < 1e-7);
        QVERIFY(qAbs(points[0].longitude + (121 + 58.3416 / 60)) < 1e-7);
        QCOMPARE(points[1].time, QStringLiteral("2014-05-23T12:35:19.000Z"));
    }

    void aFileWithoutTelemetry_data() {
        QTest::addColumn<QStringList>("switches");
        QTest::newRow("csv") << QStringList{};
        QTest::newRow("gpx") << QStringList{QStringLiteral("--gpx")};
    }
    void aFileWithoutTelemetry() {
        QFETCH(QStringList, switches);
        // The CSV and the GPX form both answer with the same single line and exit 0.
        const Cli c = cli(QStringList{QStringLiteral("telemetry"), m_plain} + switches);
        QCOMPARE(c.exit_code, 0);
        QCOMPARE(c.lines, QList<QByteArray>{"no telemetry"});
    }

    void unreadableFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("missing") << QStringLiteral("nothing.mp4") << QByteArray(": no such file");
        QTest::newRow("a device") << QStringLiteral("/dev/null") << QByteArray(": not a regular file");
        QTest::newRow("a folder") << QString() << QByteArray(": a folder");
    }
    void unreadableFiles() {
        QFETCH(QString, path);
        QFETCH(QByteArray, reason);
        // An empty path means the fixture folder itself, an absolute path is used as given, and
        // anything else is placed in the folder.
        const QString file = path.isEmpty()                      ? m_dir.path()
                             : path.startsWith(QLatin1Char('/')) ? path
                                                                 : m_dir.filePath(path);
        const Cli c = cli({QStringLiteral("telemetry"), file});
        QCOMPARE(c.exit_code, 1);
        // The file name is encoded as the CLI sees it, so the message matches byte for byte.
        QVERIFY2(c.err.contains("cannot read " + QFile::encodeName(file) + reason), c.err.constData());
        QVERIFY(c.lines.isEmpty());
    }

    // --shift-ms moves every fix and sample (the receiver's UTC stays); what falls before the
    // start is left out; a shift that is no whole number or beyond ten minutes is refused.
    void shifted_data() {
        QTest::addColumn<QStringList>("shift");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QByteArray>("error");

        // Every time moves by 150: 50 becomes 200, 1000 becomes 1150, and acceleration at 0
        // becomes 150.
        QTest::newRow("later") << QStringList{"--shift-ms", "150"} << 0
                               << QList<QByteArray>{
                                      "Recorder data track",
                                      "time_ms,utc,latitude,longitude,altitude_m,speed_kmh,course_deg",
                                      "200,,,,,,",
                                      "1150,2014-05-23T12:35:19.000Z,37.3874583,-121.9723600,,18.52,84.40",
                                      "2050,2014-05-23T12:35:19.000Z,37.3874583,-121.9723600,,102.42,84.40",
                                      "",
                                      "time_ms,x_g,y_g,z_g",
                                      "150,0.000000,-2.000000,2.015748",
                                      "250,1.007874,-1.496063,0.000000",
                                  }
                               << QByteArray();
        // Shifting by -60 puts the empty fix at -10 and the acceleration sample at -60, so both
        // are dropped; 1000 becomes 940 and 100 becomes 40.
        QTest::newRow("earlier") << QStringList{"--shift-ms", "-60"} << 0
                                 << QList<QByteArray>{
                                        "Recorder data track",
                                        "time_ms,utc,latitude,longitude,altitude_m,speed_kmh,course_deg",
                                        "940,2014-05-23T12:35:19.000Z,37.3874583,-121.9723600,,18.52,84.40",
                                        "1840,2014-05-23T12:35:19.000Z,37.3874583,-121.9723600,,102.42,84.40",
                                        "",
                                        "time_ms,x_g,y_g,z_g",
                                        "40,1.007874,-1.496063,0.000000",
                                    }
                                 << QByteArray();
        QTest::newRow("none") << QStringList{"--shift-ms", "0"} << 0
                              << QList<QByteArray>{
                                     "Recorder data track",
                                     "time_ms,utc,latitude,longitude,altitude_m,speed_kmh,course_deg",
                                     "50,,,,,,",
                                     "1000,2014-05-23T12:35:19.000Z,37.3874583,-121.9723600,,18.52,84.40",
                                     "1900,2014-05-23T12:35:19.000Z,37.3874583,-121.9723600,,102.42,84.40",
                                     "",
                                     "time_ms,x_g,y_g,z_g",
                                     "0,0.000000,-2.000000,2.015748",
                                     "100,1.007874,-1.496063,0.000000",
                                 }
                              << QByteArray();
        // One millisecond past the 600000 ms limit is refused with exit 2 and no output.
        QTest::newRow("beyond ten minutes") << QStringList{"--shift-ms", "600001"} << 2 << QList<QByteArray>{}
                                            << QByteArray("600001 ms lies beyond the 600000 ms");
        QTest::newRow("seconds") << QStringList{"--shift-ms", "1.5"} << 2 << QList<QByteArray>{}
                                 << QByteArray("'1.5' is not a whole number of milliseconds");
        QTest::newRow("no value") << QStringList{"--shift-ms"} << 2 << QList<QByteArray>{}
                                  << QByteArray("--shift-ms needs a number of milliseconds");
    }
    void shifted() {
        QFETCH(QStringList, shift);
        QFETCH(int, exit_code);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, error);
        const Cli c = cli(QStringList{QStringLiteral("telemetry"), m_known} + shift);
        QCOMPARE(c.exit_code, exit_code);
        QCOMPARE(c.lines, lines);
        // An empty expected error means stderr must stay empty, not merely lack some text.
        QVERIFY2(error.isEmpty() ? c.err.isEmpty() : c.err.contains(error), c.err.constData());
    }

    void badArguments() {
        // No file, an unknown switch, and two files each exit with 2.
        QCOMPARE(cli({QStringLiteral("telemetry")}).exit_code, 2);
        QCOMPARE(cli({QStringLiteral("telemetry"), m_known, QStringLiteral("--kml")}).exit_code, 2);
        QCOMPARE(cli({QStringLiteral("telemetry"), m_known, m_plain}).exit_code, 2);
    }

    void probeNamesTheTelemetry() {
        const Cli known = cli({QStringLiteral("probe"), m_known});
        QCOMPARE(known.exit_code, 0);
        // Fixes count 3, including the one without a position that the GPX leaves out.
        for (const char* line :
             {"telemetry_format=Recorder data track", "telemetry_fixes=3", "telemetry_acceleration=2"})
            QVERIFY2(known.lines.contains(line), line);
        const Cli plain = cli({QStringLiteral("probe"), m_plain});
        QCOMPARE(plain.exit_code, 0);
        for (const char* line : {"telemetry_format=none", "telemetry_fixes=0", "telemetry_acceleration=0"})
            QVERIFY2(plain.lines.contains(line), line);
    }

    // A car's clip: its fixes, acceleration and, in a third section, the car's own signals.
    void aCarsClip() {
        std::vector<test::TeslaPicture> pictures(4);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            test::TeslaPicture& p = pictures[i];
            p.speed_mps = 10;
            p.accelerator_pedal = 0.25f;
            p.steering_wheel_deg = -12.5f;
            p.blinker_left = true;
            p.autopilot = 2;
            // Point i moves by i × 1e-5 degrees, so picture 3 lies at 37.77493, -122.41937.
            p.latitude_deg = 37.7749 + double(i) * 1e-5;
            p.longitude_deg = -122.4194 + double(i) * 1e-5;
            p.heading_deg = 45;
            // 1.0 m/s² divided by standard gravity, 9.80665, is the 0.101972 g in the output.
            p.acceleration_x_mps2 = 1.0;
            p.acceleration_y_mps2 = -0.5;
            p.acceleration_z_mps2 = 0.25;
        }
        // The last picture is parked: speed, pedal and steering at 0, brake on, right blinker on
        // beside the left (shown as "both"), gear 0 shown as park, and autopilot 0 shown as none.
        test::TeslaPicture& parked = pictures[3];
        parked.speed_mps = parked.accelerator_pedal = parked.steering_wheel_deg = 0;
        parked.brake_applied = parked.blinker_right = true;
        parked.gear = 0;
        parked.autopilot = 0;
        const QString path =
            m_dir.write(QStringLiteral("2025-11-20_10-15-00-front.mp4"), test::teslaClip(pictures));
        const Cli c = cli({QStringLiteral("telemetry"), path});
        QCOMPARE(c.exit_code, 0);
        // Speed 10 m/s is printed as 36.00 km/h. Fixes appear only at 0 and 100, while
        // acceleration and signals have a row for each picture.
        const QList<QByteArray> expected{
            "Tesla SEI",
            "time_ms,utc,latitude,longitude,altitude_m,speed_kmh,course_deg",
            "0,,37.7749000,-122.4194000,,36.00,45.00",
            "100,,37.7749300,-122.4193700,,0.00,45.00",
            "",
            "time_ms,x_g,y_g,z_g",
            "0,0.101972,-0.050986,0.025493",
            "33,0.101972,-0.050986,0.025493",
            "66,0.101972,-0.050986,0.025493",
            "100,0.101972,-0.050986,0.025493",
            "",
            "time_ms,speed_kmh,accelerator_pct,steering_deg,brake,blinker,gear,autopilot",
            "0,36.00,25.0,-12.5,0,left,drive,autosteer",
            "33,36.00,25.0,-12.5,0,left,drive,autosteer",
            "66,36.00,25.0,-12.5,0,left,drive,autosteer",
            "100,0.00,0.0,0.0,1,both,park,none",
        };
        QCOMPARE(c.lines, expected);
        QVERIFY(c.err.isEmpty());
    }

    // A car's clip of older firmware says its pictures carry no telemetry; a recording
    // without a car's signals has no third section.
    void aCarsClipWithoutMessages() {
        const QString path =
            m_dir.write(QStringLiteral("2024-03-02_08-00-00-back.mp4"),
                        test::teslaClip(5, [](std::int64_t) { return std::vector<QByteArray>{}; }));
        const Cli c = cli({QStringLiteral("telemetry"), path});
        QCOMPARE(c.exit_code, 1);
        QVERIFY2(c.err.contains("pictures carry none of the car's telemetry"), c.err.constData());
        const Cli known = cli({QStringLiteral("telemetry"), m_known});
        // The recorder's own file has no signals section, so that header must be absent.
        QVERIFY(!known.out.contains("accelerator_pct"));
    }

    // The recorder's data track under a 'text' sample entry is found by its samples.
    void theRecordersTrackUnderATextEntry() {
        RecordingOptions o;
        o.video_tracks.clear();
        o.sensor_samples = test::knownRecorderSamples();
        // Only the sample entry type differs from known.mp4, so both the probe and the CSV must
        // match the known file.
        o.sensor_sample_entry_type = "text";
        const QString path = m_dir.write(QStringLiteral("text-entry.mp4"), o);
        const Cli probe = cli({QStringLiteral("probe"), path});
        QCOMPARE(probe.exit_code, 0);
        for (const char* line : {"status=read", "samples=5", "telemetry_format=Recorder data track"})
            QVERIFY2(probe.lines.contains(line), probe.out.constData());
        const Cli csv = cli({QStringLiteral("telemetry"), path});
        QCOMPARE(csv.exit_code, 0);
        // The comparison covers the full line list, headers included.
        QCOMPARE(csv.lines, cli({QStringLiteral("telemetry"), m_known}).lines);
    }

    // Another camera's file, read by the fallback tool where it is installed.
    void aGoProFile() {
        const QString path = realFile("gopro_karma.mp4");
        // Both skips leave the test passing without output when the real file or the external tool
        // is absent.
        if (path.isEmpty())
            QSKIP("the real camera files are not on this machine");
        if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
            QSKIP("exiftool is not installed");
        const Cli c = cli({QStringLiteral("telemetry"), path});
        QCOMPARE(c.exit_code, 0);
        // Past the format line and the column header there must be more than 47 rows; row 2 is the
        // first fix.
        QVERIFY2(c.lines.size() > 2 + 47, c.out.constData());
        QVERIFY2(c.lines[2].contains(",33.1253688,-117.3310668,"), c.lines[2].constData());
        const Cli gpx = cli({QStringLiteral("telemetry"), path, QStringLiteral("--gpx")});
        QList<TrackPoint> points;
        QVERIFY(readGpx(gpx.out, points));
        // The GPX holds exactly 47 points.
        QCOMPARE(points.size(), 47);
    }
};

QTEST_GUILESS_MAIN(TestCliTelemetry)
#include "tst_cli_telemetry.moc"
