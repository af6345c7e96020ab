// trevano-cli events: the events of a recording or of a card's trip as CSV or JSON, and its
// exit codes for what cannot be read and for arguments that do not make sense.

#include "CliRun.h"
#include "DriveRecordings.h"
#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sys/stat.h>

using namespace trevano;
using test::DriveScript;

namespace {

// Every command of these tests runs through runCliInUtc with the same limit of 60000.
test::CliOutput cli(const QStringList& arguments) {
    return test::runCliInUtc(QStringLiteral(TREVANO_CLI_PATH), arguments, 60000);
}

// Every CSV output that holds events begins with this line; kindsOf skips it, and table compares
// it.
const QByteArray kHeader = "kind,start_ms,end_ms,peak,unit,latitude,longitude";

// 20 s at 50 km/h, a 0.6 g braking to 10 km/h at 20 s, then 70 km/h for 20 s.
DriveScript brakingDrive() {
    // By the speeds shown, 70 km/h is reached after the braking, which is what makes the
    // speed-limit rows report speeding after it.
    DriveScript d(50);
    d.cruise(20).speedTo(10, 0.6).cruise(5).speedTo(70, 0.2).cruise(20);
    return d;
}

// The kind names of CSV lines after the header.
QStringList kindsOf(const QList<QByteArray>& lines) {
    QStringList kinds;
    // Starts at 1 to pass over the header; value(0) yields an empty kind rather than failing on an
    // odd line.
    for (qsizetype i = 1; i < lines.size(); ++i)
        kinds << QString::fromUtf8(lines[i].split(',').value(0));
    return kinds;
}

} // namespace

class TestCliEvents : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Table rows name files as "{braking}" and the like, because the real paths exist only once
    // initTestCase has run.
    QMap<QString, QString> m_paths; // what a table's "{name}" stands for

    // Replaces every "{key}" in every argument. It is also applied to the expected stderr text, so
    // "cannot read {missing}" is compared with the real path.
    QStringList resolved(QStringList arguments) const {
        for (QString& a : arguments)
            for (auto it = m_paths.begin(); it != m_paths.end(); ++it)
                a.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
        return arguments;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
        m_paths[QStringLiteral("braking")] = m_dir.filePath(QStringLiteral("braking.mp4"));
        test::writeDriveRecording(m_paths[QStringLiteral("braking")], brakingDrive());
        m_paths[QStringLiteral("gps-only")] = m_dir.filePath(QStringLiteral("gps-only.mp4"));
        // The false makes a recording the command reports as having no G-sensor readings; see the
        // "from the GPS speed" row.
        test::writeDriveRecording(m_paths[QStringLiteral("gps-only")], brakingDrive(), false);
        DriveScript quiet(50);
        quiet.cruise(60);
        m_paths[QStringLiteral("quiet")] = m_dir.filePath(QStringLiteral("quiet.mp4"));
        test::writeDriveRecording(m_paths[QStringLiteral("quiet")], quiet);
        // No sensor track and 200 ms long: the command finds no events and prints nothing, yet
        // exits with 0.
        RecordingOptions plain;
        plain.sensor_track = SensorTrack::Absent;
        plain.duration_ms = 200;
        m_paths[QStringLiteral("plain")] = m_dir.filePath(QStringLiteral("plain.mp4"));
        QVERIFY(RecordingWriter::writeFile(m_paths[QStringLiteral("plain")], plain));
        // Only a path: no file is ever written there, for the "missing" row.
        m_paths[QStringLiteral("missing")] = m_dir.filePath(QStringLiteral("missing.mp4"));
        m_paths[QStringLiteral("empty-folder")] = m_dir.filePath(QStringLiteral("empty"));
        // An existing folder with no recordings, for the exit-1 "holds no recordings" row.
        QVERIFY(QDir().mkpath(m_paths[QStringLiteral("empty-folder")]));

        // A card: trip 1 of two recordings a minute apart, the braking 20 s into the second;
        // trip 2 an hour later, a quiet one.
        const QString card = m_dir.filePath(QStringLiteral("card"));
        QVERIFY(QDir().mkpath(card));
        m_paths[QStringLiteral("card")] = card;
        const QDateTime noon(QDate(2024, 5, 6), QTime(12, 0, 0));
        // File names carry the recordings' start times. The two a minute apart form trip 1; the
        // one an hour later forms trip 2, as the trip rows expect.
        const auto name = [&](const QDateTime& start) {
            return QDir(card).filePath(RecordingWriter::recordingStem(QStringLiteral("rec"), start) +
                                       QStringLiteral("_1.mp4"));
        };
        DriveScript first(50);
        first.cruise(60);
        test::writeDriveRecording(name(noon), first);
        // Starts 60 s after the first recording, which lasts 60 s, so the two join, and the
        // braking falls 80 s into the trip.
        test::writeDriveRecording(name(noon.addSecs(60)), brakingDrive());
        test::writeDriveRecording(name(noon.addSecs(3600)), quiet);
    }

    void table_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QStringList>("kinds"); // of the CSV lines, in order
        QTest::addColumn<QString>("message");   // a part of what stderr says
        const QStringList braking{QStringLiteral("harsh-braking")};
        QTest::newRow("a braking") << QStringList{"events", "{braking}"} << 0 << braking << QString();
        QTest::newRow("from the GPS speed")
            << QStringList{"events", "{gps-only}"} << 0 << braking
            << QStringLiteral("the recording has no G-sensor readings: braking and acceleration are measured "
                              "from the GPS speed's changes");
        // 70 km/h is over the limit of 60, so speeding follows the braking in time order.
        QTest::newRow("speeding over 60") << QStringList{"events", "{braking}", "--speed-limit", "60"} << 0
                                          << QStringList{"harsh-braking", "speeding"} << QString();
        // 40 mph is about 64.4 km/h, still under 70. Putting the switch before the file shows the
        // order of the arguments does not matter.
        QTest::newRow("speeding over 40 mph") << QStringList{"events", "--speed-limit", "40mph", "{braking}"}
                                              << 0 << QStringList{"harsh-braking", "speeding"} << QString();
        QTest::newRow("none") << QStringList{"events", "{quiet}"} << 0 << QStringList{} << QString();
        QTest::newRow("no telemetry") << QStringList{"events", "{plain}"} << 0 << QStringList{} << QString();
        QTest::newRow("trip 1 of a card")
            << QStringList{"events", "{card}", "--trip", "1"} << 0 << braking << QString();
        // Without --trip a folder gives trip 1.
        QTest::newRow("a card: trip 1 unless told")
            << QStringList{"events", "{card}"} << 0 << braking << QString();
        QTest::newRow("trip 2 of a card")
            << QStringList{"events", "{card}", "--trip", "2"} << 0 << QStringList{} << QString();
        // An unknown trip is a usage error, and the message gives the range of trips there are.
        QTest::newRow("no such trip") << QStringList{"events", "{card}", "--trip", "3"} << 2 << QStringList{}
                                      << QStringLiteral("has no trip 3 (its trips are 1 to 2)");
        // Sources that cannot be read exit with 1, not 2: they are failures, not usage errors.
        QTest::newRow("missing") << QStringList{"events", "{missing}"} << 1 << QStringList{}
                                 << QStringLiteral("cannot read {missing}");
        QTest::newRow("a device") << QStringList{"events", "/dev/null"} << 1 << QStringList{}
                                  << QStringLiteral("cannot read /dev/null: not a regular file");
        QTest::newRow("a folder without recordings")
            << QStringList{"events", "{empty-folder}"} << 1 << QStringList{}
            << QStringLiteral("holds no recordings");
        QTest::newRow("nothing given")
            << QStringList{"events"} << 2 << QStringList{} << QStringLiteral("no recording or folder given");
        QTest::newRow("two files") << QStringList{"events", "{braking}", "{quiet}"} << 2 << QStringList{}
                                   << QStringLiteral("unexpected argument");
        QTest::newRow("unknown switch") << QStringList{"events", "{braking}", "--csv"} << 2 << QStringList{}
                                        << QStringLiteral("unexpected argument '--csv'");
        // Trip numbers start at 1, so 0 gets the same refusal as a missing number.
        QTest::newRow("trip 0") << QStringList{"events", "{card}", "--trip", "0"} << 2 << QStringList{}
                                << QStringLiteral("--trip takes a trip number");
        QTest::newRow("trip without a number")
            << QStringList{"events", "{card}", "--trip"} << 2 << QStringList{}
            << QStringLiteral("--trip takes a trip number");
        // --trip applies only to a folder; with a file it is refused.
        QTest::newRow("trip of a file") << QStringList{"events", "{braking}", "--trip", "1"} << 2
                                        << QStringList{} << QStringLiteral("--trip takes a folder");
        QTest::newRow("speed limit not a speed")
            << QStringList{"events", "{braking}", "--speed-limit", "fast"} << 2 << QStringList{}
            << QStringLiteral("--speed-limit takes a speed");
        // A speed limit of 0 is refused like a word.
        QTest::newRow("speed limit 0") << QStringList{"events", "{braking}", "--speed-limit", "0"} << 2
                                       << QStringList{} << QStringLiteral("--speed-limit takes a speed");
    }
    void table() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit_code);
        QFETCH(QStringList, kinds);
        QFETCH(QString, message);
        const test::CliOutput c = cli(resolved(arguments));
        // The exit code is checked first; on failure, stderr shows why.
        QVERIFY2(c.exit_code == exit_code, c.err.constData());
        // An empty kinds list means stdout must be wholly empty: no header either, whether there
        // are no events or the run failed.
        if (kinds.isEmpty()) {
            QVERIFY2(c.out.isEmpty(), c.out.constData()); // no events: no lines at all
        } else {
            QCOMPARE(c.lines.value(0), kHeader);
            QCOMPARE(kindsOf(c.lines), kinds);
        }
        // Without an expected message stderr must be empty, so the GPS note is the only thing a
        // successful run may print there.
        if (message.isEmpty())
            QVERIFY2(c.err.isEmpty(), c.err.constData());
        else
            QVERIFY2(QString::fromUtf8(c.err).contains(resolved({message}).first()), c.err.constData());
        // Each usage error prints the command's usage, except an unknown trip, which prints the
        // range of trips instead.
        if (exit_code == 2)
            QVERIFY(c.err.contains("usage: trevano-cli events") || c.err.contains("has no trip"));
    }

    // The braking's line: 20 s into the drive (or 60 s later as the second file of a trip),
    // about 0.6 g, where the car was.
    void brakingLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("offset_ms");
        // The file holds the braking itself, at 0 ms offset.
        QTest::newRow("file") << QStringList{"events", "{braking}"} << 0;
        // In the trip the braking's file starts 60 s in, so every time is 60000 ms later.
        QTest::newRow("trip") << QStringList{"events", "{card}", "--trip", "1"} << 60000;
    }
    void brakingLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, offset_ms);
        const test::CliOutput c = cli(resolved(arguments));
        QCOMPARE(c.exit_code, 0);
        // The header and exactly one event line.
        QCOMPARE(c.lines.size(), 2);
        const QList<QByteArray> fields = c.lines[1].split(',');
        QCOMPARE(fields.size(), 7);
        QCOMPARE(fields[0], QByteArray("harsh-braking"));
        // Start within 500 ms of 20 s after the offset: 20000 for the file, 80000 for the trip.
        QVERIFY2(qAbs(fields[1].toLongLong() - (offset_ms + 20000)) <= 500, c.lines[1].constData());
        // The end must come after the start: an event spans time.
        QVERIFY(fields[2].toLongLong() > fields[1].toLongLong());
        // The peak is printed with two decimals; 0.59 to 0.61 allows for rounding of the simulated
        // braking.
        QVERIFY2(fields[3] == "0.60" || fields[3] == "0.59" || fields[3] == "0.61", c.lines[1].constData());
        QCOMPARE(fields[4], QByteArray("g"));
        // The drive heads east from 52.2297 N, 21.0122 E: some 280 m in 20 s.
        QVERIFY(qAbs(fields[5].toDouble() - 52.2297) < 1e-4);
        // 0.01 degrees of longitude at 52.23 N is about 0.01 * 111.3 km * cos(52.23) = 680 m, well
        // beyond the 280 m driven.
        QVERIFY(fields[6].toDouble() > 21.0122 && fields[6].toDouble() < 21.0122 + 0.01);
        // Latitude is printed with exactly seven decimals; the JSON test relies on that precision.
        QCOMPARE(fields[5].split('.').value(1).size(), 7);
    }

    // Damaged copies of a recording: each run ends, with its events or with a message.
    void damagedRecordings() {
        // Each damaged copy derives from the braking recording, so undamaged parts still hold one
        // event.
        const QByteArray original = test::readWholeFile(m_paths[QStringLiteral("braking")]);
        QVERIFY(!original.isEmpty());
        // A fixed seed damages the copies the same way on every run, so a failure can be
        // reproduced.
        QRandomGenerator random(29);
        for (int i = 0; i < 24; ++i) {
            const QString path = m_dir.filePath(QStringLiteral("damaged%1.mp4").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(test::damagedCopy(original, random, {}, 64));
            file.close();
            // A shorter limit of 20000: a damaged file must be handled quickly.
            const test::CliOutput c =
                test::runCliInUtc(QStringLiteral(TREVANO_CLI_PATH), {"events", path}, 20000);
            // Only 0 or 1 is allowed; a crash or a usage error would give any other code.
            QVERIFY2(c.exit_code == 0 || c.exit_code == 1, qPrintable(path + ": " + c.err));
            // A failure still speaks as the command, with its name as prefix.
            if (c.exit_code == 1)
                QVERIFY2(c.err.startsWith("trevano-cli events: "), c.err.constData());
            // Whatever events are printed are still proper CSV, beginning with the header.
            if (!c.out.isEmpty())
                QCOMPARE(c.lines.value(0), kHeader);
        }
    }

    // The JSON array holds what the CSV lines hold.
    // --shift-ms: the same events, each moved by the shift, at the same places.
    void shiftMovesTheEvents_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("shift_ms");
        // The shift is applied through --json so that times can be read as integers.
        QTest::newRow("a recording") << QStringList{"events", "{braking}", "--json"} << 1500;
        QTest::newRow("a trip") << QStringList{"events", "{card}", "--trip", "1", "--json"} << 2000;
    }
    void shiftMovesTheEvents() {
        QFETCH(QStringList, arguments);
        QFETCH(int, shift_ms);
        // A run without the shift, against which the shifted run is compared event by event.
        const test::CliOutput read = cli(resolved(arguments));
        const test::CliOutput shifted =
            cli(resolved(arguments) + QStringList{QStringLiteral("--shift-ms"), QString::number(shift_ms)});
        QCOMPARE(read.exit_code, 0);
        QCOMPARE(shifted.exit_code, 0);
        const QJsonArray before = QJsonDocument::fromJson(read.out).array();
        const QJsonArray after = QJsonDocument::fromJson(shifted.out).array();
        QVERIFY(!before.isEmpty());
        // The shift neither adds nor drops events, even for the trip.
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            // After its times are checked, the moved event gets the unshifted times back, so
            // comparing whole objects shows that kind, peak, unit and place did not change.
            QJsonObject moved = after[i].toObject();
            QCOMPARE(moved[QStringLiteral("start_ms")].toInteger(),
                     before[i].toObject()[QStringLiteral("start_ms")].toInteger() + shift_ms);
            QCOMPARE(moved[QStringLiteral("end_ms")].toInteger(),
                     before[i].toObject()[QStringLiteral("end_ms")].toInteger() + shift_ms);
            moved[QStringLiteral("start_ms")] = before[i].toObject()[QStringLiteral("start_ms")];
            moved[QStringLiteral("end_ms")] = before[i].toObject()[QStringLiteral("end_ms")];
            QCOMPARE(moved, before[i].toObject());
        }
    }

    void json() {
        const QStringList arguments = resolved({"events", "{braking}", "--speed-limit", "60"});
        // The CSV of the same arguments is the reference for the JSON.
        const test::CliOutput csv = cli(arguments);
        const test::CliOutput out = cli(arguments + QStringList{QStringLiteral("--json")});
        QCOMPARE(out.exit_code, 0);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(out.out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QVERIFY(document.isArray());
        const QJsonArray events = document.array();
        // One object per CSV line, not counting the header.
        QCOMPARE(events.size(), csv.lines.size() - 1);
        for (qsizetype i = 0; i < events.size(); ++i) {
            const QJsonObject e = events[i].toObject();
            // QJsonObject keeps its keys sorted, so this checks that every object has exactly
            // these seven fields.
            QCOMPARE(e.keys(),
                     QStringList({"end_ms", "kind", "latitude", "longitude", "peak", "start_ms", "unit"}));
            const QList<QByteArray> fields = csv.lines[i + 1].split(',');
            QCOMPARE(e[QStringLiteral("kind")].toString().toUtf8(), fields[0]);
            QCOMPARE(e[QStringLiteral("start_ms")].toInteger(), fields[1].toLongLong());
            QCOMPARE(e[QStringLiteral("end_ms")].toInteger(), fields[2].toLongLong());
            QCOMPARE(e[QStringLiteral("peak")].toDouble(), fields[3].toDouble());
            QCOMPARE(e[QStringLiteral("unit")].toString().toUtf8(), fields[4]);
            // The coordinates agree within 1e-7, the precision of the CSV's seven decimals.
            QVERIFY(qAbs(e[QStringLiteral("latitude")].toDouble() - fields[5].toDouble()) < 1e-7);
            QVERIFY(qAbs(e[QStringLiteral("longitude")].toDouble() - fields[6].toDouble()) < 1e-7);
        }
        // With the limit of 60 the last event is the speeding, whose unit is km/h, not g.
        QCOMPARE(events.last().toObject()[QStringLiteral("unit")].toString(), QStringLiteral("km/h"));

        const test::CliOutput none = cli(resolved({"events", "{quiet}", "--json"}));
        QCOMPARE(none.exit_code, 0);
        // No events gives an empty array, unlike the CSV, which prints nothing at all.
        QCOMPARE(QJsonDocument::fromJson(none.out).array().size(), 0);
        // Checked as well because array() of output that does not parse also has size 0.
        QVERIFY(QJsonDocument::fromJson(none.out).isArray());
    }
};

QTEST_GUILESS_MAIN(TestCliEvents)
#include "tst_cli_events.moc"
