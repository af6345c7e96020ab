// The 'gps0' and 'gsen' boxes: records to fixes and acceleration, damaged boxes, the same
// bytes through ExifTool.

#include "DashcamLayoutFixtures.h"
#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/Gps0GsenTelemetryReader.h"

#include <QFile>
#include <QTest>

using namespace trevano;
using test::Gps0Record;

namespace {

using Records = std::vector<Gps0Record>;

// Builds a 'gps0' box from each record's bytes in order, then zero_records_after blank records of
// kGps0RecordBytes zero bytes each. A row of two records with three blanks after gives five
// records' worth of payload, and the tests below expect the blanks to stand for seconds without a
// fix.
QByteArray gps0Box(const Records& records, int zero_records_after = 0) {
    QByteArray payload;
    for (const Gps0Record& r : records)
        payload += test::gps0RecordBytes(r);
    payload += QByteArray(zero_records_after * Gps0GsenTelemetryReader::kGps0RecordBytes, '\0');
    return test::box("gps0", payload);
}

// Builds a 'gsen' box from signed (x, y, z) triples, one gsenRecordBytes per triple in list order.
QByteArray gsenBox(const std::vector<std::array<qint8, 3>>& records) {
    QByteArray payload;
    for (const auto& r : records)
        payload += test::gsenRecordBytes(r[0], r[1], r[2]);
    return test::box("gsen", payload);
}

// Clock of the first record: at() counts whole seconds from it, and each expected UTC time is
// kClock.utcMs() plus 1000 ms per second.
const test::CameraClock kClock{2023, 1, 7, 11, 19, 14};

// Builds a record 'second' seconds after kClock at a signed ddmm.mmmm position, negative for south
// or west; 4737.7053 is 47 degrees 37.7053 minutes. Altitude, speed and course keep Gps0Record's
// defaults, which the first data row expects to read as 58 m, 42 km/h and 90 degrees.
Gps0Record at(int second, double latitude_ddmm = 4737.7053, double longitude_ddmm = -12209.9014) {
    Gps0Record r;
    r.clock = kClock.plusSeconds(second);
    r.latitude_ddmm = latitude_ddmm;
    r.longitude_ddmm = longitude_ddmm;
    return r;
}

// One expected fix, with its fields in the order the data rows list them. Speed is in km/h and is
// divided by 3.6 before it is compared with the reader's metres per second; utc_ms stays empty
// where the record's date does not read.
struct ExpectedFix {
    std::uint32_t time_ms = 0;
    FixValidity validity = FixValidity::Valid;
    double latitude_deg = 0;
    double longitude_deg = 0;
    std::optional<qint64> utc_ms;
    double altitude_m = 0;
    double speed_kmh = 0;
    double course_deg = 0;
};
using Fixes = std::vector<ExpectedFix>;

} // namespace

// QTest::addColumn and QFETCH can only carry types registered with Qt's meta-type system.
Q_DECLARE_METATYPE(Gps0Record)
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(Fixes)

class TestGps0GsenTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

    // Writes a fixture movie with the given boxes among the camera's top-level boxes. A
    // duration_ms of 0 adds no track, so the movie has no length and the G-sensor records are
    // paced at five a second.
    QString write(const QString& name, const QByteArray& boxes, int duration_ms = 0) {
        RecordingOptions options = test::withCameraBoxes(boxes);
        options.duration_ms = duration_ms;
        if (duration_ms > 0) {
            // A movie as long as the camera's: a track of that length (of samples nothing
            // reads) gives the movie header its duration.
            MetadataTrackOptions track;
            track.sample_entry = test::sampleEntry("abcd");
            track.samples = {{0, QByteArray(4, '\0')}};
            // One sample at 0 lasting duration_ms makes the track, and so the movie, exactly that
            // long; 2000 spreads four G-sensor records 500 ms apart.
            track.last_sample_duration_ms = std::uint32_t(duration_ms);
            options.metadata_tracks.push_back(track);
        }
        return m_dir.write(name, options);
    }

private slots:
    void initTestCase() {
        // Every later test writes into m_dir, so a folder that could not be made fails here,
        // before any write; the log is quieted before the first read.
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    void recordsBecomeFixes_data() {
        QTest::addColumn<Records>("records");
        QTest::addColumn<Fixes>("fixes");
        // Degrees from ddmm.mmmm: 4737.7053 splits into 47 degrees and 37.7053 minutes, giving 47
        // + 37.7053/60 ≈ 47.628422. The west longitude 12209.9014 becomes -(122 + 9.9014/60).
        const double lat = 47 + 37.7053 / 60;
        const double lon = -(122 + 9.9014 / 60);
        // The second record moves 0.01 minute in each direction and comes one second later, so its
        // fix is at 1000 ms and its UTC time is 1000 ms after the first.
        QTest::newRow("north-west: a second each, UTC, height, speed, course")
            << Records{at(0), at(1, 4737.7153, -12209.8914)}
            << Fixes{{0, FixValidity::Valid, lat, lon, kClock.utcMs(), 58, 42, 90},
                     {1000, FixValidity::Valid, 47 + 37.7153 / 60, -(122 + 9.8914 / 60),
                      kClock.utcMs() + 1000, 58, 42, 90}};
        // A negative ddmm latitude is south and a positive longitude is east. Each unit of
        // course_halves is two degrees, so 179 gives 358, and the altitude is below zero.
        Gps0Record south = at(0, -3352.0, 15112.0);
        south.altitude_m = -12;
        south.speed_kmh = 100;
        south.course_halves = 179;
        QTest::newRow("south-east, below the sea, course 358")
            << Records{south}
            << Fixes{{0, FixValidity::Valid, -(33 + 52.0 / 60), 151 + 12.0 / 60, kClock.utcMs(), -12, 100,
                      358}};
        // 180 halves is 360 degrees, which must come back as 0 (north), not 360.
        Gps0Record full_circle = at(0);
        full_circle.course_halves = 180;
        QTest::newRow("course 360 is north")
            << Records{full_circle} << Fixes{{0, FixValidity::Valid, lat, lon, kClock.utcMs(), 58, 42, 0}};
        // Zero latitude and longitude with a readable clock give a NotValid fix that keeps its UTC
        // time, and the next record still gets its own second.
        Gps0Record searching = at(0, 0, 0);
        QTest::newRow("a receiver with a clock but no place, then a fix")
            << Records{searching, at(1)}
            << Fixes{{0, FixValidity::NotValid, 0, 0, kClock.utcMs()},
                     {1000, FixValidity::Valid, lat, lon, kClock.utcMs() + 1000, 58, 42, 90}};
        // A clock of year 2000 with zero month and day gives no UTC time, while the position stays
        // valid.
        Gps0Record no_clock = at(0);
        no_clock.clock = {2000, 0, 0, 0, 0, 0};
        QTest::newRow("no date: no UTC time")
            << Records{no_clock} << Fixes{{0, FixValidity::Valid, lat, lon, {}, 58, 42, 90}};
    }
    void recordsBecomeFixes() {
        QFETCH(Records, records);
        QFETCH(Fixes, fixes);
        // Zero records after: seconds without a fix.
        const QString path = write(QStringLiteral("gps0.mp4"), gps0Box(records, 3));
        // nativeOnly() leaves ExifTool out, so only the built-in readers can claim the file.
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.format_name, Gps0GsenTelemetryReader::kName);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QVERIFY(!r.telemetry.defect);
        QVERIFY(r.telemetry.acceleration.empty());
        // The three blank records appended by gps0Box add no fixes, and they raise no defect
        // either.
        QCOMPARE(r.telemetry.fixes.size(), fixes.size());
        for (std::size_t i = 0; i < fixes.size(); ++i) {
            const GpsFix& got = r.telemetry.fixes[i];
            const ExpectedFix& e = fixes[i];
            QCOMPARE(got.time_ms, e.time_ms);
            QCOMPARE(got.validity, e.validity);
            QCOMPARE(got.utc_ms, e.utc_ms);
            // A NotValid fix must carry no speed, altitude or course; its position is not
            // compared.
            if (e.validity == FixValidity::NotValid) {
                QVERIFY(!got.speed_mps && !got.altitude_m && !got.course_deg);
                continue;
            }
            QVERIFY2(qAbs(got.latitude_deg - e.latitude_deg) < 1e-12,
                     qPrintable(QString::number(got.latitude_deg, 'f', 12)));
            QVERIFY(qAbs(got.longitude_deg - e.longitude_deg) < 1e-12);
            QCOMPARE(got.altitude_m, std::optional<double>(e.altitude_m));
            // Speed arrives in metres per second: 42 km/h / 3.6 ≈ 11.667 m/s.
            QVERIFY(qAbs(*got.speed_mps - e.speed_kmh / 3.6) < 1e-12);
            QCOMPARE(got.course_deg, std::optional<double>(e.course_deg));
        }
    }

    // A zero record is a second without a fix: the next fix keeps its own second.
    void zeroRecordsKeepTheSeconds() {
        // Parsed straight from the payload, with no file: a record at second 0, 64 zero bytes of
        // blank records, then a record at second 3.
        const QByteArray payload =
            test::gps0RecordBytes(at(0)) + QByteArray(64, '\0') + test::gps0RecordBytes(at(3));
        const Telemetry t = Gps0GsenTelemetryReader::fromGps0(payload);
        QCOMPARE(t.fixes.size(), std::size_t(2));
        // The fix after the blanks lands at 3000 ms, three seconds on, and the zero bytes raise no
        // defect.
        QCOMPARE(t.fixes[1].time_ms, 3000u);
        QVERIFY(!t.defect);
    }

    // Sixteenths of g, spread over the movie's length (or five a second without one).
    void gsenRecordsBecomeAcceleration_data() {
        // A duration of 0 writes no timing track, so the movie has no length.
        QTest::addColumn<int>("duration_ms");
        QTest::addColumn<std::vector<std::uint32_t>>("times_ms");
        // Four records over 2000 ms are 2000 / 4 = 500 ms apart, with the first at 0.
        QTest::newRow("four records over two seconds")
            << 2000 << std::vector<std::uint32_t>{0, 500, 1000, 1500};
        // Without a movie length the records are 200 ms apart, five a second.
        QTest::newRow("no movie length: five a second") << 0 << std::vector<std::uint32_t>{0, 200, 400, 600};
    }
    void gsenRecordsBecomeAcceleration() {
        QFETCH(int, duration_ms);
        QFETCH(std::vector<std::uint32_t>, times_ms);
        const QByteArray boxes =
            gps0Box({at(0), at(1)}) + gsenBox({{16, -16, 8}, {32, 0, -128}, {1, 2, 3}, {127, -127, 0}});
        const QString path = write(QStringLiteral("gsen.mp4"), boxes, duration_ms);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.format_name, Gps0GsenTelemetryReader::kName);
        // The two fixes from the 'gps0' box come back alongside the acceleration in one result.
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(2));
        const auto& a = r.telemetry.acceleration;
        QCOMPARE(a.size(), std::size_t(4));
        for (std::size_t i = 0; i < 4; ++i)
            QCOMPARE(a[i].time_ms, times_ms[i]);
        QCOMPARE(a[0].x_g, 1.0);
        QCOMPARE(a[0].y_g, -1.0);
        QCOMPARE(a[0].z_g, 0.5);
        QCOMPARE(a[1].z_g, -8.0);
        QCOMPARE(a[2].z_g, 3.0 / 16);
        QCOMPARE(a[3].x_g, 127.0 / 16);
    }

    // Only a G-sensor box: acceleration and no fixes.
    void aGsenBoxAlone() {
        // Two records of 16 in z, 1 g each; with no 'gps0' box, the 'gsen' box alone still gets
        // the file claimed with status Read.
        const QString path = write(QStringLiteral("gsen-only.mp4"), gsenBox({{0, 0, 16}, {0, 0, 16}}));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.format_name, Gps0GsenTelemetryReader::kName);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QVERIFY(!r.telemetry.hasGps());
        QCOMPARE(r.telemetry.acceleration.size(), std::size_t(2));
    }

    // Each row is a record that must not become a fix. 9100.0 is 91 degrees, -18100.0 is 181
    // degrees west, NaN and infinity are not numbers, and 8999.0 has a legal 89 degrees but 99
    // minutes, 89 + 99/60 = 90.65 degrees.
    void damagedRecordsAreNamed_data() {
        QTest::addColumn<Gps0Record>("bad");
        QTest::newRow("latitude past the pole") << at(1, 9100.0, 100.0);
        QTest::newRow("longitude past the date line") << at(1, 100.0, -18100.0);
        QTest::newRow("not a number") << at(1, std::nan(""), 100.0);
        QTest::newRow("infinite") << at(1, 100.0, HUGE_VAL);
        QTest::newRow("minutes that pass the pole") << at(1, 8999.0, 100.0);
    }
    // The bad record sits between good ones at seconds 0 and 2. It is dropped and the third record
    // still lands at 2000 ms. The defect counts one fix before it, and its message numbers records
    // from 1, so the bad one is record 2.
    void damagedRecordsAreNamed() {
        QFETCH(Gps0Record, bad);
        const QByteArray payload =
            test::gps0RecordBytes(at(0)) + test::gps0RecordBytes(bad) + test::gps0RecordBytes(at(2));
        const Telemetry t = Gps0GsenTelemetryReader::fromGps0(payload);
        QCOMPARE(t.fixes.size(), std::size_t(2));
        QCOMPARE(t.fixes[1].time_ms, 2000u);
        QVERIFY(t.defect);
        QCOMPARE(t.defect->fixes_before, std::size_t(1));
        QVERIFY2(t.defect->message.contains(QLatin1String("record 2")), qPrintable(t.defect->message));
    }

    // The file ends inside the 'gps0' box: the whole records before the cut are read.
    void aTruncatedBoxKeepsItsWholeRecords() {
        Records records;
        // Latitudes differ by a minute per second, so each of the five fixes is distinct.
        for (int s = 0; s < 5; ++s)
            records.push_back(at(s, 4737.7053 + s, -12209.9014));
        const QByteArray gps0 = gps0Box(records);
        const QString path = write(QStringLiteral("cut.mp4"), gps0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The written file is searched for the exact bytes of the 'gps0' box; the box never opens
        // the file, so its offset must be above 0.
        const qsizetype at_box = file.readAll().indexOf(gps0);
        file.close();
        QVERIFY(at_box > 0);
        // The cut keeps the 8-byte box header, three whole 32-byte records and 20 bytes of the
        // fourth. Three fixes survive, and the defect names the cut record, record 4.
        QVERIFY(file.resize(at_box + 8 + 3 * 32 + 20));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.format_name, Gps0GsenTelemetryReader::kName);
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(3));
        QVERIFY(r.telemetry.defect);
        QVERIFY2(r.telemetry.defect->message.contains(QLatin1String("record 4")),
                 qPrintable(r.telemetry.defect->message));
    }

    void otherBoxesAreNotClaimed_data() {
        QTest::addColumn<QByteArray>("top_level");
        const QByteArray records = test::gps0RecordBytes(at(0));
        // Only the first 20 bytes of a record, too few for a whole one.
        QTest::newRow("a 'gps0' box shorter than a record") << test::box("gps0", records.left(20));
        // An empty 'gsen' box.
        QTest::newRow("an empty 'gsen' box") << test::box("gsen", {});
        // A well-formed 'gps0' box that is nested in a 'free' box instead of standing at the top
        // level must not be read.
        QTest::newRow("the boxes inside a free box") << test::box("free", test::box("gps0", records));
        // Another camera's scrambled text records: left to ExifTool.
        QByteArray scrambled(311, '\x9a');
        // The 311-byte payload gets a fixed 8-byte start and is paired with a 9-byte 'gsen' box of
        // ones; the native reader must claim neither box.
        scrambled.replace(0, 8, QByteArray("\0\0\xf2\xe1\xf0\xeeTT", 8));
        QTest::newRow("scrambled text records")
            << test::box("gps0", scrambled) + test::box("gsen", QByteArray(9, '\1'));
    }
    void otherBoxesAreNotClaimed() {
        QFETCH(QByteArray, top_level);
        const QString path = write(QStringLiteral("other.mp4"), top_level);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        // Beyond this reader not claiming the boxes, no other native reader may turn them into
        // telemetry.
        QVERIFY(r.telemetry.format_name != Gps0GsenTelemetryReader::kName);
        QVERIFY(r.telemetry.empty());
    }

    // The same bytes through ExifTool: the same places, dates, heights, speeds, courses
    // and acceleration (in order; the tool gives the G-sensor records no times).
    void exifToolReadsTheSame() {
        // The test is skipped rather than failed when the exiftool program cannot be found.
        if (ExifToolTelemetryReader::installedProgram().isEmpty())
            QSKIP("exiftool is not installed");
        Records records;
        for (int s = 0; s < 6; ++s) {
            // Signs vary by second: odd seconds are south and seconds not divisible by 3 are east,
            // so s = 1 is south-east. Latitude grows a minute and longitude 0.01 minute per
            // second.
            Gps0Record r =
                at(s, (s % 2 ? -1 : 1) * (4737.7053 + s), (s % 3 ? 1 : -1) * (12209.9014 + s * 0.01));
            // Altitudes run from -20 to 30 m, speeds from 30 to 65 km/h and courses from 0 to 200
            // degrees, twice the 0 to 100 halves.
            r.altitude_m = 10 * s - 20;
            r.speed_kmh = quint16(30 + 7 * s);
            r.course_halves = quint8(20 * s);
            records.push_back(r);
        }
        const QString path =
            write(QStringLiteral("crosscheck.mp4"),
                  gps0Box(records) + gsenBox({{16, -16, 8}, {-128, 127, 0}, {3, 5, 7}}), 6000);
        const Telemetry native = TelemetryReaderRegistry::nativeOnly().read(path).telemetry;
        // Fixes are matched by index. Positions and speeds must agree within 1e-9, and UTC,
        // altitude and course must agree exactly.
        const Telemetry tool = test::exifToolReading(path);
        QCOMPARE(native.fixes.size(), std::size_t(6));
        QCOMPARE(tool.fixes.size(), native.fixes.size());
        for (std::size_t i = 0; i < native.fixes.size(); ++i) {
            const GpsFix& n = native.fixes[i];
            const GpsFix& t = tool.fixes[i];
            QVERIFY(qAbs(t.latitude_deg - n.latitude_deg) < 1e-9);
            QVERIFY(qAbs(t.longitude_deg - n.longitude_deg) < 1e-9);
            QCOMPARE(t.utc_ms, n.utc_ms);
            QCOMPARE(t.altitude_m, n.altitude_m);
            QVERIFY(qAbs(*t.speed_mps - *n.speed_mps) < 1e-9);
            QCOMPARE(t.course_deg, n.course_deg);
        }
        // Three G-sensor records, compared value by value in order.
        QCOMPARE(native.acceleration.size(), std::size_t(3));
        QCOMPARE(tool.acceleration.size(), native.acceleration.size());
        for (std::size_t i = 0; i < native.acceleration.size(); ++i) {
            QCOMPARE(tool.acceleration[i].x_g, native.acceleration[i].x_g);
            QCOMPARE(tool.acceleration[i].y_g, native.acceleration[i].y_g);
            QCOMPARE(tool.acceleration[i].z_g, native.acceleration[i].z_g);
        }
    }

    void damagedFilesStayBounded() {
        Records records;
        // Twenty records a minute of latitude apart, followed by fifty identical G-sensor records.
        for (int s = 0; s < 20; ++s)
            records.push_back(at(s, 4737.7053 + s, -12209.9014));
        const QByteArray boxes = gps0Box(records) + gsenBox(std::vector<std::array<qint8, 3>>(50, {1, 2, 3}));
        const QByteArray original = test::readWholeFile(write(QStringLiteral("random.mp4"), boxes));
        QVERIFY(!original.isEmpty());
        // The 'gps0' type sits 4 bytes after its box's size field, so boxes_at is where both boxes
        // start; the damage is mostly placed within boxes.size() bytes from there.
        const qsizetype boxes_at = original.indexOf("gps0") - 4;
        QVERIFY(boxes_at > 0);
        // Damaged copies of the original are read with this reader. Every copy must read without
        // landing in broken, and more than 1000 copies must still be claimed.
        const test::DamagedReads reads =
            test::readDamagedCopies(original, 20261215, Gps0GsenTelemetryReader::kName, {32, 3},
                                    test::mostlyWithin(boxes_at, boxes.size()));
        QVERIFY2(reads.broken.isEmpty(), qPrintable(reads.broken));
        QVERIFY(reads.claimed > 1000);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication with no GUI. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestGps0GsenTelemetry)
#include "tst_gps0_gsen_telemetry.moc"
