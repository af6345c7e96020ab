// trevano-cli gpx/kml --trip: one trip of another make's card as one track, read from the
// recordings' own telemetry, its errors and its saves.

#include "CliRun.h"

#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <sys/resource.h>

#include <csignal>
#include <cstring>

using namespace trevano;

namespace {

// Every run in this file goes through this helper, so the binary path and the extra options, such
// as setup for the child run, are passed the same way each time.
test::CliOutput cli(const QStringList& arguments, const test::CliOptions& extra = {}) {
    return test::runCliInUtc(QStringLiteral(TREVANO_CLI_PATH), arguments, extra);
}

// Base of every start time on the card: trip 1 begins here and the GPS-less trip 2 begins an hour
// later.
const QDateTime kNoon(QDate(2023, 1, 1), QTime(12, 0, 0), Qt::UTC);

// Latitude of a recording's fix: recording r, second s (one fix a second).
double latitudeOf(int recording, int second) {
    // Recording steps by 0.01 and second by 0.001, so the nine fixes of trip 1 never collide. For
    // example, recording 1, second 2 gives 46.0 + 0.01 + 0.002 = 46.012.
    return 46.0 + recording * 0.01 + second * 0.001;
}

// A three-second recording written by the recorder's writer, its data track holding one
// fix a second (or none), under the name another camera gives it.
void writeRecording(const QString& path, const QDateTime& start_utc, int recording, bool gps) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    RecordingOptions options;
    // Without video tracks the file carries only the data track, which keeps the fixture small.
    options.video_tracks.clear();
    // The writer gets the start in local time, while the fixes below carry the UTC times built
    // from start_utc.
    options.start_time = start_utc.toLocalTime();
    for (int s = 0; s < 3; ++s) {
        // Sample offsets are 0, 1000 and 2000, and each fix lies 50 later than the g-sensor sample
        // of its second.
        const auto t = std::uint32_t(s * 1000);
        // A g-sensor sample is written every second even without GPS, so GPS-less files still hold
        // telemetry but no fix.
        options.sensor_samples.push_back({t, SensorSampleEncoder::gSensor(127, 127, 191)});
        if (gps)
            options.sensor_samples.push_back(
                {t + 50, SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(
                             start_utc.addSecs(s), 'A', latitudeOf(recording, s), 9.0, 10.0, 90.0))});
    }
    QString error;
    // A failing QVERIFY2 returns only from this helper; the test is still marked failed.
    QVERIFY2(RecordingWriter::writeFile(path, options, &error), qPrintable(error));
}

// A card in the layout of the make the test names: trip 1 holds three recordings four
// seconds apart, each with a rear view beside it; trip 2, an hour later, carries no GPS.
void writeNovatekCard(const QString& card) {
    // Starts 0, 4 and 8 seconds after noon, each three seconds long, leave one-second pauses
    // inside trip 1.
    for (int r = 0; r < 3; ++r) {
        const QDateTime start = kNoon.addSecs(r * 4);
        // For r = 1 the stem is 2023_0101_120004, giving 2023_0101_120004_003F.MP4 and
        // 2023_0101_120004_004R.MP4. The counter runs 2r+1 for front and 2r+2 for rear, padded to
        // three digits.
        const QString stem = start.toString(QStringLiteral("yyyy_MMdd_HHmmss"));
        writeRecording(card + QStringLiteral("/Movie/%1_%2F.MP4").arg(stem).arg(2 * r + 1, 3, 10, QChar('0')),
                       start, r, true);
        // Rear views pass recording 9 with no GPS, so none of their fixes could be mistaken for a
        // front view's.
        writeRecording(card + QStringLiteral("/Movie/%1_%2R.MP4").arg(stem).arg(2 * r + 2, 3, 10, QChar('0')),
                       start, 9, false);
    }
    // Counter 007 follows the six files of trip 1, and the start an hour later makes this a trip
    // of its own.
    writeRecording(card + QStringLiteral("/Movie/2023_0101_130000_007F.MP4"), kNoon.addSecs(3600), 0, false);
}

// One trkpt as read back: its lat attribute and the text of the time element that follows it.
struct GpxPoint {
    double latitude = 0;
    QString time;
};

// The track points of each trkseg of each trk.
QList<QList<QList<GpxPoint>>> gpxTracks(const QByteArray& document) {
    // Nesting is trk, then trkseg, then trkpt. An element met before its parent is dropped, so for
    // example a time in the metadata never lands on a point.
    QList<QList<QList<GpxPoint>>> tracks;
    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("trk"))
            tracks.append(QList<QList<GpxPoint>>{});
        else if (xml.name() == QLatin1String("trkseg") && !tracks.isEmpty())
            tracks.last().append(QList<GpxPoint>{});
        else if (xml.name() == QLatin1String("trkpt") && !tracks.isEmpty() && !tracks.last().isEmpty())
            tracks.last().last().append(GpxPoint{xml.attributes().value("lat").toDouble(), {}});
        else if (xml.name() == QLatin1String("time") && !tracks.isEmpty() && !tracks.last().isEmpty() &&
                 !tracks.last().last().isEmpty())
            tracks.last().last().last().time = xml.readElementText();
    }
    // Any XML error yields an empty list, so a malformed file fails the size checks instead of
    // passing on a partial read.
    return xml.hasError() ? QList<QList<QList<GpxPoint>>>{} : tracks;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // An unreadable or absent file reads as empty, which fails any comparison with expected
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// One card is built in initTestCase and shared by every test; each test writes its output under
// different names in the same folder.
class TestCliTripExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void gpxHoldsTheTripsRecordingsInOrder();
    void kmlRunsThroughTheTripInOrder();
    void gapJoinsTrips();
    void tripWithoutGpsWritesNothing();
    void badArguments_data();
    void badArguments();
    void destinationThatCannotBeWritten_data();
    void destinationThatCannotBeWritten();

private:
    // Owns the card and the outputs for the whole run; they are removed when the test object goes.
    QTemporaryDir dir_;
    QString card_;
};

void TestCliTripExport::initTestCase() {
    QVERIFY(dir_.isValid());
    card_ = dir_.filePath(QStringLiteral("card"));
    writeNovatekCard(card_);
    // The scan numbers the trips this command exports.
    const test::CliOutput scan = cli({QStringLiteral("scan"), card_});
    QCOMPARE(scan.exit_code, 0);
    QStringList trips;
    // Scan lines are tab-separated, with the trip number in field 3. Expecting four lines for
    // seven files shows that the rear views get no line of their own.
    for (const QByteArray& line : scan.lines)
        trips << QString::fromUtf8(line.split('\t').value(3));
    QCOMPARE(trips, (QStringList{"1", "1", "1", "2"}));
}

void TestCliTripExport::gpxHoldsTheTripsRecordingsInOrder() {
    const QString out = dir_.filePath(QStringLiteral("trip1.gpx"));
    const test::CliOutput run = cli({QStringLiteral("gpx"), QStringLiteral("--trip"), "1", card_, out});
    QVERIFY2(run.exit_code == 0, run.err.constData());
    // Three recordings times three fixes each gives 3 segments and 9 points.
    QCOMPARE(run.out, QByteArray("trip 1: 3 segments, 9 points\n"));
    const auto tracks = gpxTracks(readAll(out));
    QCOMPARE(tracks.size(), 1);    // one track for the whole trip
    QCOMPARE(tracks[0].size(), 3); // a segment per recording, front views only
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(tracks[0][r].size(), 3);
        for (int s = 0; s < 3; ++s) {
            // Exact equality: the written latitude must parse back to the very double computed
            // here.
            QCOMPARE(tracks[0][r][s].latitude, latitudeOf(r, s));
            // For example, r = 2, s = 1 gives noon plus 9 seconds, that is 12:00:09.000.
            QCOMPARE(tracks[0][r][s].time,
                     kNoon.addSecs(r * 4 + s).toString(Qt::ISODateWithMs)); // the receiver's own times
        }
    }
    QVERIFY(readAll(out).contains("<name>trip 1</name>"));
}

void TestCliTripExport::kmlRunsThroughTheTripInOrder() {
    const QString out = dir_.filePath(QStringLiteral("trip1.kml"));
    // Writes the same trip as KML, checked as one placemark whose coordinates run through all nine
    // fixes.
    const test::CliOutput run = cli({QStringLiteral("kml"), QStringLiteral("--trip"), "1", card_, out});
    QVERIFY2(run.exit_code == 0, run.err.constData());
    const QByteArray document = readAll(out);
    QXmlStreamReader xml(document);
    QString coordinates;
    QStringList span;
    int placemarks = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Placemark"))
            ++placemarks;
        else if (xml.isStartElement() && xml.name() == QLatin1String("coordinates"))
            coordinates = xml.readElementText();
        else if (xml.isStartElement() &&
                 (xml.name() == QLatin1String("begin") || xml.name() == QLatin1String("end")))
            span << xml.readElementText();
    }
    QVERIFY(!xml.hasError());
    QCOMPARE(placemarks, 1);
    QList<double> latitudes;
    // KML tuples are longitude,latitude[,altitude], so section 1 is the latitude.
    for (const QString& tuple : coordinates.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        latitudes << tuple.section(QLatin1Char(','), 1, 1).toDouble();
    QCOMPARE(latitudes.size(), 9);
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            QCOMPARE(latitudes[r * 3 + s], latitudeOf(r, s));
    // The span runs from the first fix at noon to the last fix of recording 2, at 8 + 2 = 10
    // seconds later.
    QCOMPARE(span,
             (QStringList{kNoon.toString(Qt::ISODateWithMs), kNoon.addSecs(10).toString(Qt::ISODateWithMs)}));
}

void TestCliTripExport::gapJoinsTrips() {
    // With no pause allowed the recordings, each three seconds long and four apart, are
    // trips of their own: trip 2 is the second recording.
    const QString out = dir_.filePath(QStringLiteral("gap.gpx"));
    // The option order differs from the other tests: the switches come before the paths.
    const test::CliOutput run = cli(
        {QStringLiteral("gpx"), QStringLiteral("--gap-s"), "0", QStringLiteral("--trip"), "2", card_, out});
    QVERIFY2(run.exit_code == 0, run.err.constData());
    const auto tracks = gpxTracks(readAll(out));
    QCOMPARE(tracks.size(), 1);
    QCOMPARE(tracks[0].size(), 1);
    QCOMPARE(tracks[0][0].size(), 3);
    // The second recording's first fix: 46.0 + 0.01 = 46.01.
    QCOMPARE(tracks[0][0][0].latitude, latitudeOf(1, 0));
}

void TestCliTripExport::tripWithoutGpsWritesNothing() {
    // Decided: a trip without a single fix is no track; nothing is written and the earlier
    // file stays.
    for (const QString& command : {QStringLiteral("gpx"), QStringLiteral("kml")}) {
        // Each command gets its own file, prefilled so the test can show that the failed run left
        // it untouched.
        const QString out = dir_.filePath(QStringLiteral("nogps.") + command);
        QFile earlier(out);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        const test::CliOutput run = cli({command, QStringLiteral("--trip"), "2", card_, out});
        // Exit 1 here, unlike the usage errors in badArguments, which exit with 2.
        QCOMPARE(run.exit_code, 1);
        QVERIFY2(run.err.contains("trip 2 on " + card_.toUtf8() + " holds no GPS fix; " + out.toUtf8() +
                                  " was not written"),
                 run.err.constData());
        QVERIFY(run.out.isEmpty());
        QCOMPARE(readAll(out), QByteArray("earlier"));
    }
}

// CARD, EMPTY and OUT are placeholders, replaced with real paths in badArguments for both
// arguments and message.
void TestCliTripExport::badArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("message");

    QTest::newRow("beyond the last trip")
        << QStringList{"--trip", "3", "CARD", "OUT"} << 2
        << "there is no trip 3 on CARD (its trips are 1 to 2, as scan lists "
           "them); OUT was not written";
    // The largest int must be read as a number and reported as a missing trip, not refused as a
    // bad argument.
    QTest::newRow("far beyond") << QStringList{"--trip", "2147483647", "CARD", "OUT"} << 2
                                << "there is no trip 2147483647";
    QTest::newRow("an empty card") << QStringList{"--trip", "1", "EMPTY", "OUT"} << 2
                                   << "(it holds no recording of any known camera)";
    QTest::newRow("trip 0") << QStringList{"--trip", "0", "CARD", "OUT"} << 2 << "--trip takes a trip number";
    QTest::newRow("trip not a number")
        << QStringList{"--trip", "one", "CARD", "OUT"} << 2 << "--trip takes a trip number";
    // --trip placed last, with nothing after it to take as its number.
    QTest::newRow("no trip number") << QStringList{"CARD", "OUT", "--trip"} << 2
                                    << "--trip takes a trip number";
    QTest::newRow("negative gap") << QStringList{"--gap-s", "-1", "--trip", "1", "CARD", "OUT"} << 2
                                  << "--gap-s takes";
    QTest::newRow("no file") << QStringList{"--trip", "1", "CARD"} << 2 << "--trip N [--gap-s S]";
    QTest::newRow("three paths") << QStringList{"--trip", "1", "CARD", "OUT", "OUT"} << 2
                                 << "unexpected argument";
    // The only row that fails on reading rather than on usage, so its exit code is 1.
    QTest::newRow("missing card") << QStringList{"--trip", "1", "CARD/absent", "OUT"} << 1 << "cannot read";
}

void TestCliTripExport::badArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, message);
    // A fresh folder for each row means the output cannot exist beforehand, so the final existence
    // check shows that nothing was created.
    QTemporaryDir scratch;
    QVERIFY(QDir().mkpath(scratch.filePath("empty")));
    const QString out = scratch.filePath(QStringLiteral("out.gpx"));
    arguments.replaceInStrings(QStringLiteral("CARD"), card_);
    arguments.replaceInStrings(QStringLiteral("EMPTY"), scratch.filePath("empty"));
    arguments.replaceInStrings(QStringLiteral("OUT"), out);
    message.replace(QStringLiteral("CARD"), card_).replace(QStringLiteral("OUT"), out);
    // Both commands must give the same exit code and message for the same arguments.
    for (const QString& command : {QStringLiteral("gpx"), QStringLiteral("kml")}) {
        const test::CliOutput run = cli(QStringList{command} + arguments);
        QCOMPARE(run.exit_code, exit_code);
        QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
        QVERIFY(run.out.isEmpty());
        QVERIFY(!QFile::exists(out));
    }
}

void TestCliTripExport::destinationThatCannotBeWritten_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("gpx") << "gpx";
    QTest::newRow("kml") << "kml";
}

void TestCliTripExport::destinationThatCannotBeWritten() {
    QFETCH(QString, command);
    QTemporaryDir scratch;
    // A folder that is a file: no file can be made in it.
    const QString not_a_folder = scratch.filePath(QStringLiteral("file.txt"));
    QFile file(not_a_folder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("text");
    file.close();
    // A path through a regular file, so creating the output fails before any byte is written.
    const QString inside = not_a_folder + QStringLiteral("/trip.") + command;
    test::CliOutput run = cli({command, QStringLiteral("--trip"), "1", card_, inside});
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains("Cannot write " + inside.toUtf8()), run.err.constData());
    QVERIFY(run.out.isEmpty());

    // A full disk part-way: the earlier file stays byte for byte and the message says why.
    const QString target = scratch.filePath(QStringLiteral("trip.") + command);
    const QByteArray earlier(4096, 'e');
    QFile earlier_file(target);
    QVERIFY(earlier_file.open(QIODevice::WriteOnly));
    earlier_file.write(earlier);
    earlier_file.close();
    test::CliOptions limited;
    limited.in_child = [] {
        // Files the child writes are capped at 64 bytes, well below the 4096-byte earlier file and
        // any full export.
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    };
    run = cli({command, QStringLiteral("--trip"), "1", card_, target}, limited);
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains(target.toUtf8()), run.err.constData());
    // The message must carry the system's own text for EFBIG.
    QVERIFY2(QString::fromUtf8(run.err).contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
             run.err.constData());
    QCOMPARE(readAll(target), earlier);
    // Hidden files are included, so no temporary or partial file may remain beside the target.
    QCOMPARE(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"file.txt", "trip." + command}));
}

QTEST_GUILESS_MAIN(TestCliTripExport)
#include "tst_cli_trip_export.moc"
