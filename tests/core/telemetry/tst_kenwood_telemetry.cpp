// Kenwood's 'udta' records: text to fixes and acceleration, damaged records, the same
// bytes through ExifTool.

#include "DashcamLayoutFixtures.h"
#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/KenwoodTelemetryReader.h"

#include <QFile>
#include <QTest>

using namespace trevano;
using test::box;
using test::KenwoodRecord;

namespace {

// Altitude and speed are optional because a record may end right after its position; course and
// UTC are left out because this reader gives neither.
struct ExpectedFix {
    std::uint32_t time_ms = 0;
    FixValidity validity = FixValidity::Valid;
    double latitude_deg = 0;
    double longitude_deg = 0;
    std::optional<double> altitude_m;
    std::optional<double> speed_kmh;
};

// One acceleration sample in g, at its time in the movie.
struct ExpectedSample {
    std::uint32_t time_ms = 0;
    double x_g = 0;
    double y_g = 0;
    double z_g = 0;
};

using Records = std::vector<KenwoodRecord>;
using Fixes = std::vector<ExpectedFix>;
using Samples = std::vector<ExpectedSample>;

// Concatenates the records' bytes in order, with no box around them.
QByteArray recordsBytes(const Records& records) {
    QByteArray bytes;
    for (const KenwoodRecord& r : records)
        bytes += test::kenwoodRecordBytes(r);
    return bytes;
}

// Clock of the first record; at() offsets from it in whole seconds.
const test::CameraClock kClock{2023, 1, 7, 11, 19, 14};

// Builds a record 'second' seconds after kClock. Latitude and longitude are digit strings of
// ddmm.mmmm and dddmm.mmmm with the point left out, so "47377053" is 47 degrees 37.7053 minutes.
// The hemispheres keep KenwoodRecord's defaults, which the first data row reads as north and west.
KenwoodRecord at(int second, QByteArray latitude = "47377053", QByteArray longitude = "122099014") {
    KenwoodRecord r;
    r.clock = kClock.plusSeconds(second);
    r.latitude = std::move(latitude);
    r.longitude = std::move(longitude);
    return r;
}

} // namespace

Q_DECLARE_METATYPE(KenwoodRecord)
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(Fixes)
Q_DECLARE_METATYPE(Samples)

class TestKenwoodTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

    QString write(const QString& name, const QByteArray& records) {
        // The records are wrapped with test::kenwoodBox and written among the camera's top-level
        // boxes.
        return m_dir.write(name, test::withCameraBoxes(test::kenwoodBox(records)));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    void recordsBecomeFixes_data() {
        QTest::addColumn<Records>("records");
        QTest::addColumn<Fixes>("fixes");
        QTest::addColumn<Samples>("acceleration");
        // The default position in degrees: 47 + 37.7053/60 north and -(122 + 9.9014/60) west.
        const double lat = 47 + 37.7053 / 60;
        const double lon = -(122 + 9.9014 / 60);

        KenwoodRecord first = at(0);
        // Acceleration is in thousandths of g. Two triples in one second are 500 ms apart, with 6
        // → 0.006 g and 998 → 0.998 g.
        first.acceleration_thousandths_g = {{6, 9, 4}, {2, -9, 998}};
        QTest::newRow("north-west: altitude, speed, two triples in the second")
            << Records{first} << Fixes{{0, FixValidity::Valid, lat, lon, 58.0, 42.0}}
            << Samples{{0, 0.006, 0.009, 0.004}, {500, 0.002, -0.009, 0.998}};

        // "33520000" is 33 degrees 52.0000 minutes, and the 'S' and 'E' letters give the signs.
        // Altitude "-0012" reads as -12 m and speed "100" as 100 km/h.
        KenwoodRecord south = at(0, "33520000", "151120000");
        south.north_south = 'S';
        south.east_west = 'E';
        south.altitude = "-0012";
        south.speed_kmh = "100";
        // Two seconds later and 0.06 minute further. Its four triples are 1000/4 = 250 ms apart
        // starting at 2000, and 1000 thousandths is 1 g.
        KenwoodRecord later = at(2, "33520600", "151120600");
        later.north_south = 'S';
        later.east_west = 'E';
        later.acceleration_thousandths_g = {{100, -200, 300}, {0, 0, 1000}, {-5, -5, -5}, {1, 2, 3}};
        QTest::newRow("south-east, below the sea, two seconds apart")
            << Records{south, later}
            << Fixes{{0, FixValidity::Valid, -(33 + 52.0 / 60), 151 + 12.0 / 60, -12.0, 100.0},
                     {2000, FixValidity::Valid, -(33 + 52.06 / 60), 151 + 12.06 / 60, 58.0, 42.0}}
            << Samples{{2000, 0.1, -0.2, 0.3},
                       {2250, 0, 0, 1},
                       {2500, -0.005, -0.005, -0.005},
                       {2750, 0.001, 0.002, 0.003}};

        // With the altitude text empty the record ends after its position, so the fix has neither
        // altitude nor speed and no triples follow.
        KenwoodRecord bare = at(0);
        bare.altitude.clear();
        QTest::newRow("a record that ends after the position")
            << Records{bare} << Fixes{{0, FixValidity::Valid, lat, lon, {}, {}}} << Samples{};

        // All-zero digits mean the receiver is still searching. The fix is NotValid, but its
        // triple is still read at 0 ms and the next record keeps its own second.
        KenwoodRecord searching = at(0, "00000000", "000000000");
        searching.acceleration_thousandths_g = {{0, 0, 1000}};
        QTest::newRow("a receiver still searching: zeros")
            << Records{searching, at(1)}
            << Fixes{{0, FixValidity::NotValid, 0, 0, {}, {}},
                     {1000, FixValidity::Valid, lat, lon, 58.0, 42.0}}
            << Samples{{0, 0, 0, 1}};
    }
    void recordsBecomeFixes() {
        QFETCH(Records, records);
        QFETCH(Fixes, fixes);
        QFETCH(Samples, acceleration);
        const QString path = write(QStringLiteral("kenwood.mp4"), recordsBytes(records));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.format_name, KenwoodTelemetryReader::kName);
        QCOMPARE(r.status, TelemetryStatus::Read);
        // If a defect is reported, its message is printed with the failure.
        QVERIFY2(!r.telemetry.defect,
                 qPrintable(r.telemetry.defect ? r.telemetry.defect->message : QString()));
        QCOMPARE(r.telemetry.fixes.size(), fixes.size());
        for (std::size_t i = 0; i < fixes.size(); ++i) {
            const GpsFix& got = r.telemetry.fixes[i];
            const ExpectedFix& e = fixes[i];
            QVERIFY(!got.utc_ms); // the camera's clock is likely local
            // These records give no course.
            QVERIFY(!got.course_deg);
            QCOMPARE(got.validity, e.validity);
            QVERIFY2(qAbs(got.latitude_deg - e.latitude_deg) < 1e-12,
                     qPrintable(QString::number(got.latitude_deg, 'f', 12)));
            QVERIFY(qAbs(got.longitude_deg - e.longitude_deg) < 1e-12);
            QCOMPARE(got.altitude_m, e.altitude_m);
            // A speed must be present exactly when one is expected; 42 km/h compares as 42/3.6 ≈
            // 11.667 m/s.
            QCOMPARE(got.speed_mps.has_value(), e.speed_kmh.has_value());
            if (e.speed_kmh)
                QVERIFY(qAbs(*got.speed_mps - *e.speed_kmh / 3.6) < 1e-12);
        }
        // Fix times are checked in order, after all the positions.
        for (std::size_t i = 0; i < fixes.size(); ++i)
            QCOMPARE(r.telemetry.fixes[i].time_ms, fixes[i].time_ms);
        QCOMPARE(r.telemetry.acceleration.size(), acceleration.size());
        for (std::size_t i = 0; i < acceleration.size(); ++i) {
            const AccelerationSample& got = r.telemetry.acceleration[i];
            const ExpectedSample& e = acceleration[i];
            // Each sample's time comes from its record's second plus an even share of that second.
            QCOMPARE(got.time_ms, e.time_ms);
            QVERIFY(qAbs(got.x_g - e.x_g) < 1e-12 && qAbs(got.y_g - e.y_g) < 1e-12 &&
                    qAbs(got.z_g - e.z_g) < 1e-12);
        }
    }

    // A record that does not read is named; the ones around it stay.
    void damagedRecordsAreNamed_data() {
        // Each row is one record that must be dropped: month 13; "47777053" with 77.7053 minutes;
        // 91 and 181 degrees; twelve digits where eight belong; hemisphere 'X'; a clock 5 s before
        // the first record or three days (3 × 86400 s) after it; text cut inside the clock; and
        // 1001 triples.
        QTest::addColumn<QByteArray>("bad");
        KenwoodRecord r = at(1);
        r.clock.month = 13;
        QTest::newRow("a clock of month 13") << test::kenwoodRecordBytes(r);
        QTest::newRow("minutes past 60") << test::kenwoodRecordBytes(at(1, "47777053"));
        QTest::newRow("latitude past the pole") << test::kenwoodRecordBytes(at(1, "91000000"));
        QTest::newRow("longitude past the date line")
            << test::kenwoodRecordBytes(at(1, "47377053", "181000000"));
        QTest::newRow("a run of digits too long") << test::kenwoodRecordBytes(at(1, "473770531234"));
        r = at(1);
        r.north_south = 'X';
        QTest::newRow("no hemisphere letter") << test::kenwoodRecordBytes(r);
        QTest::newRow("dated before the first record") << test::kenwoodRecordBytes(at(-5));
        QTest::newRow("dated days after the first") << test::kenwoodRecordBytes(at(3 * 86400));
        QTest::newRow("text cut inside the clock") << QByteArray("\xfe\xfe"
                                                                 "2023010711");
        KenwoodRecord many = at(1);
        // 1001 triples in one record, more than a second holds.
        many.acceleration_thousandths_g.assign(1001, {1, 2, 3});
        QTest::newRow("more triples than a second holds") << test::kenwoodRecordBytes(many);
    }
    void damagedRecordsAreNamed() {
        QFETCH(QByteArray, bad);
        // Parsed straight from a payload that starts with "VIDEO" and a run of 'U', followed by
        // good records at seconds 0 and 2 around the bad one. The fix at 2000 ms survives, one fix
        // comes before the defect, and the message numbers the bad one record 2.
        const Telemetry t = KenwoodTelemetryReader::fromPayload("VIDEOUUUUUUUUUUUUUUUUUUUUUU" +
                                                                test::kenwoodRecordBytes(at(0)) + bad +
                                                                test::kenwoodRecordBytes(at(2)));
        QCOMPARE(t.fixes.size(), std::size_t(2));
        QCOMPARE(t.fixes[0].time_ms, 0u);
        QCOMPARE(t.fixes[1].time_ms, 2000u);
        QVERIFY(t.defect);
        QCOMPARE(t.defect->fixes_before, std::size_t(1));
        QVERIFY2(t.defect->message.contains(QLatin1String("record 2")), qPrintable(t.defect->message));
    }

    // The file ends inside the box: the records before the cut are read, the one cut
    // inside its position is named.
    void aTruncatedBoxKeepsItsWholeRecords() {
        QByteArray records;
        // Five records, one a second; their clocks make each record's bytes differ.
        for (int s = 0; s < 5; ++s)
            records += test::kenwoodRecordBytes(at(s));
        const QByteArray udta = test::kenwoodBox(records);
        const QString path = write(QStringLiteral("cut.mp4"), records);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        file.close();
        // The fourth record (second 3) is found in the file by its exact bytes.
        const qsizetype fourth = whole.indexOf(test::kenwoodRecordBytes(at(3)));
        QVERIFY(fourth > 0);
        QVERIFY(file.resize(fourth + 2 + 30 + 5)); // inside the fourth record's latitude
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.format_name, KenwoodTelemetryReader::kName);
        // Three whole records survive, the last at 2000 ms. The fourth is named as record 4, and
        // the fifth is lost with the cut.
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(3));
        QCOMPARE(r.telemetry.fixes[2].time_ms, 2000u);
        QVERIFY(r.telemetry.defect);
        QVERIFY2(r.telemetry.defect->message.contains(QLatin1String("record 4")),
                 qPrintable(r.telemetry.defect->message));
    }

    // Each row places bytes either at the top level or inside the movie box; none of them may be
    // read as these records.
    void otherBoxesAreNotClaimed_data() {
        QTest::addColumn<QByteArray>("top_level");
        QTest::addColumn<QByteArray>("in_movie");
        const QByteArray records = test::kenwoodRecordBytes(at(0));
        // A 'udta' box that holds only a title entry.
        QTest::newRow("user data of names") << box("udta", box("\xa9nam", "a title")) << QByteArray();
        // "VIDEO" with only four 'U' before a real record.
        QTest::newRow("'VIDEO' without the run of U") << box("udta", "VIDEOUUUU" + records) << QByteArray();
        // Real records, but in the movie's own user data instead of at the top level.
        QTest::newRow("the records inside the movie's user data")
            << QByteArray() << test::kenwoodBox(records);
        // Real records nested in a 'free' box.
        QTest::newRow("the records inside a free box")
            << box("free", test::kenwoodBox(records)) << QByteArray();
    }
    void otherBoxesAreNotClaimed() {
        QFETCH(QByteArray, top_level);
        QFETCH(QByteArray, in_movie);
        const QString path =
            m_dir.write(QStringLiteral("other.mp4"), test::withCameraBoxes(top_level, in_movie));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QVERIFY(r.telemetry.format_name != KenwoodTelemetryReader::kName);
        // No reader may find GPS in these files.
        QVERIFY(!r.telemetry.hasGps());
    }

    // The same bytes through ExifTool: the same places, heights, speeds and acceleration.
    void exifToolReadsTheSame() {
        if (ExifToolTelemetryReader::installedProgram().isEmpty())
            QSKIP("exiftool is not installed");
        Records records;
        for (int s = 0; s < 6; ++s) {
            // Latitude digits grow by 37 and longitude digits by 101 ten-thousandths of a minute
            // per second. Odd seconds are south, and seconds not divisible by 3 are east.
            KenwoodRecord r =
                at(s, QByteArray::number(47377053 + 37 * s), QByteArray::number(122099014 + 101 * s));
            r.north_south = s % 2 ? 'S' : 'N';
            r.east_west = s % 3 ? 'E' : 'W';
            // Altitude text is a sign and four digits, so s = 1 gives "-0013"; speed is three
            // digits, "037" at s = 1.
            r.altitude = (s % 2 ? "-" : "+") + QByteArray::number(12 + s).rightJustified(4, '0');
            r.speed_kmh = QByteArray::number(30 + s * 7).rightJustified(3, '0');
            // Two triples per record, so six records give the twelve samples checked below; z is
            // 1000 - s thousandths.
            r.acceleration_thousandths_g = {{s, -2 * s, 1000 - s}, {3, 4, 5}};
            records.push_back(r);
        }
        const QString path = write(QStringLiteral("crosscheck.mp4"), recordsBytes(records));
        const Telemetry native = TelemetryReaderRegistry::nativeOnly().read(path).telemetry;
        const Telemetry tool = test::exifToolReading(path);
        QCOMPARE(native.fixes.size(), std::size_t(6));
        QCOMPARE(tool.fixes.size(), native.fixes.size());
        for (std::size_t i = 0; i < native.fixes.size(); ++i) {
            QVERIFY(qAbs(tool.fixes[i].latitude_deg - native.fixes[i].latitude_deg) < 1e-9);
            QVERIFY(qAbs(tool.fixes[i].longitude_deg - native.fixes[i].longitude_deg) < 1e-9);
            QCOMPARE(tool.fixes[i].altitude_m, native.fixes[i].altitude_m);
            QVERIFY(qAbs(*tool.fixes[i].speed_mps - *native.fixes[i].speed_mps) < 1e-9);
        }
        QCOMPARE(native.acceleration.size(), std::size_t(12));
        QCOMPARE(tool.acceleration.size(), native.acceleration.size());
        // Samples are matched by index, so both readers must give them in the same order.
        for (std::size_t i = 0; i < native.acceleration.size(); ++i) {
            QVERIFY(qAbs(tool.acceleration[i].x_g - native.acceleration[i].x_g) < 1e-9);
            QVERIFY(qAbs(tool.acceleration[i].y_g - native.acceleration[i].y_g) < 1e-9);
            QVERIFY(qAbs(tool.acceleration[i].z_g - native.acceleration[i].z_g) < 1e-9);
        }
    }

    // Files with bytes changed at random and cut at random places: never a crash, what is
    // read stays proportional to the file and in time order.
    void damagedFilesStayBounded() {
        QByteArray records;
        // Twenty records of two triples each.
        for (int s = 0; s < 20; ++s) {
            KenwoodRecord r = at(s);
            r.acceleration_thousandths_g = {{1, 2, 3}, {4, 5, 6}};
            records += test::kenwoodRecordBytes(r);
        }
        const QByteArray original = test::readWholeFile(write(QStringLiteral("random.mp4"), records));
        QVERIFY(!original.isEmpty());
        // The box's size field sits 4 bytes before its 'udta' type.
        const qsizetype udta_at = original.indexOf("udta") - 4;
        QVERIFY(udta_at > 0);
        // The box's length is found by building it again from the same records.
        const qsizetype udta_size = test::kenwoodBox(records).size();
        const test::DamagedReads reads =
            test::readDamagedCopies(original, 20261214, KenwoodTelemetryReader::kName, {30, 6},
                                    test::mostlyWithin(udta_at, udta_size));
        QVERIFY2(reads.broken.isEmpty(), qPrintable(reads.broken));
        QVERIFY(reads.claimed > 1000);
    }
};

// QTEST_GUILESS_MAIN needs no GUI, and the .moc include serves the Q_OBJECT class declared in this
// .cpp.
QTEST_GUILESS_MAIN(TestKenwoodTelemetry)
#include "tst_kenwood_telemetry.moc"
