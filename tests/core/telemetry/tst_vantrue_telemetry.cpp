// Vantrue's FMAS records in a 'gpmd' track: records to fixes and acceleration, damaged
// records, the same bytes through ExifTool.

#include "DashcamLayoutFixtures.h"
#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/GoProGpmfTelemetryReader.h"
#include "core/telemetry/readers/VantrueTelemetryReader.h"

#include <QTest>

using namespace trevano;
using test::VantrueRecord;

namespace {

using Records = std::vector<VantrueRecord>;

QString writeRecords(const test::FixtureFolder& dir, const QString& name, const Records& records) {
    std::vector<QByteArray> samples;
    for (const VantrueRecord& r : records)
        samples.push_back(test::vantrueSample(r));
    return dir.write(name, test::withMetadataTrack(test::vantrueTrack(samples)));
}

} // namespace

Q_DECLARE_METATYPE(VantrueRecord)
Q_DECLARE_METATYPE(Records)

class TestVantrueTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    void recordsBecomeFixes_data() {
        QTest::addColumn<VantrueRecord>("record");
        QTest::addColumn<double>("latitude_deg");
        QTest::addColumn<double>("longitude_deg");
        QTest::newRow("north-west") << VantrueRecord{} << 41 + (38 + 3111 / 6000.0) / 60
                                    << -(81 + (22 + 417 / 6000.0) / 60);
        VantrueRecord south_east;
        south_east.north_south = 'S';
        south_east.east_west = 'E';
        south_east.latitude_degrees = 33;
        south_east.latitude_minutes = 52;
        south_east.latitude_sixthousandths = 3000;
        south_east.longitude_degrees = 151;
        south_east.longitude_minutes = 12;
        south_east.longitude_sixthousandths = 0;
        QTest::newRow("south-east") << south_east << -(33 + 52.5 / 60) << 151 + 12.0 / 60;
        VantrueRecord edge;
        edge.latitude_degrees = 90;
        edge.latitude_minutes = 0;
        edge.latitude_sixthousandths = 0;
        edge.longitude_degrees = 180;
        edge.longitude_minutes = 0;
        edge.longitude_sixthousandths = 0;
        QTest::newRow("the pole and the date line") << edge << 90.0 << -180.0;
    }
    void recordsBecomeFixes() {
        QFETCH(VantrueRecord, record);
        QFETCH(double, latitude_deg);
        QFETCH(double, longitude_deg);
        VantrueRecord second = record;
        second.speed_mph = 0;
        second.course_deg = 360;
        second.acceleration_g = {0.5f, 0.25f, -0.125f};
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(
            writeRecords(m_dir, QStringLiteral("vantrue.mp4"), {record, second}));
        QCOMPARE(r.telemetry.format_name, VantrueTelemetryReader::kName);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QVERIFY(!r.telemetry.defect);
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(2));
        const GpsFix& fix = r.telemetry.fixes[0];
        QCOMPARE(fix.time_ms, 0u);
        QVERIFY(fix.isValid());
        QVERIFY2(qAbs(fix.latitude_deg - latitude_deg) < 1e-12,
                 qPrintable(QString::number(fix.latitude_deg, 'f', 12)));
        QVERIFY(qAbs(fix.longitude_deg - longitude_deg) < 1e-12);
        QVERIFY(qAbs(*fix.speed_mps - 75 * 0.44704) < 1e-12);
        QCOMPARE(fix.course_deg, std::optional<double>(73));
        QVERIFY(!fix.utc_ms && !fix.altitude_m);
        QCOMPARE(r.telemetry.fixes[1].time_ms, 1000u);
        QCOMPARE(r.telemetry.fixes[1].speed_mps, std::optional<double>(0));
        QCOMPARE(r.telemetry.fixes[1].course_deg, std::optional<double>(0));
        const auto& a = r.telemetry.acceleration;
        QCOMPARE(a.size(), std::size_t(2));
        QCOMPARE(a[0].time_ms, 0u);
        QCOMPARE(a[0].x_g, double(-1.082f));
        QCOMPARE(a[0].y_g, double(-0.0694f));
        QCOMPARE(a[0].z_g, double(-0.01075f));
        QCOMPARE(a[1].time_ms, 1000u);
        QCOMPARE(a[1].x_g, 0.5);
        QCOMPARE(a[1].z_g, -0.125);
    }

    // A record without a fix: its acceleration and a fix marked not valid.
    void aRecordWithoutAFix() {
        VantrueRecord searching;
        searching.status = 'V';
        searching.east_west = 0;
        searching.north_south = 0;
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(
            writeRecords(m_dir, QStringLiteral("searching.mp4"), {searching, VantrueRecord{}}));
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(2));
        QCOMPARE(r.telemetry.fixes[0].validity, FixValidity::NotValid);
        QVERIFY(r.telemetry.fixes[1].isValid());
        QCOMPARE(r.telemetry.acceleration.size(), std::size_t(2));
    }

    void damagedRecordsAreNamed_data() {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<int>("fixes");
        VantrueRecord r;
        r.north_south = 'X';
        QTest::newRow("no hemisphere letter") << test::vantrueSample(r) << 2;
        r = {};
        r.latitude_degrees = 91;
        QTest::newRow("latitude past the pole") << test::vantrueSample(r) << 2;
        QTest::newRow("cut short") << test::vantrueSample({}).left(0x80) << 2;
        QByteArray no_second_mark = test::vantrueSample({});
        no_second_mark.replace(0x50, 4, "XXXX");
        QTest::newRow("without its second mark") << no_second_mark << 2;
    }
    void damagedRecordsAreNamed() {
        QFETCH(QByteArray, bad);
        QFETCH(int, fixes);
        const QString path = m_dir.write(QStringLiteral("damaged.mp4"),
                                         test::withMetadataTrack(test::vantrueTrack(
                                             {test::vantrueSample({}), bad, test::vantrueSample({})})));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.format_name, VantrueTelemetryReader::kName);
        QCOMPARE(int(r.telemetry.fixes.size()), fixes);
        QCOMPARE(r.telemetry.fixes.back().time_ms, 2000u);
        QVERIFY(r.telemetry.defect);
        QCOMPARE(r.telemetry.defect->fixes_before, std::size_t(1));
        QVERIFY2(r.telemetry.defect->message.contains(QLatin1String("sample 2")),
                 qPrintable(r.telemetry.defect->message));
    }

    // GoPro's own 'gpmd' samples stay with the GoPro reader.
    void goProSamplesAreNotClaimed() {
        MetadataTrackOptions track;
        track.sample_entry = test::sampleEntry("gpmd");
        track.media_header = MediaHeaderBox::Generic;
        track.samples = {
            {0, test::gpmfRecord("DEVC", '\0', 1, 0, test::gpmfRecord("DVNM", 'c', 1, 4, "Hero"))}};
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(
            m_dir.write(QStringLiteral("gopro.mp4"), test::withMetadataTrack(track)));
        QCOMPARE(r.telemetry.format_name, GoProGpmfTelemetryReader::kName);
    }

    // The same bytes through ExifTool: the same places, speeds, courses and acceleration.
    // (The tool takes the camera's clock for UTC when it has no zone: not compared.)
    void exifToolReadsTheSame() {
        if (ExifToolTelemetryReader::installedProgram().isEmpty())
            QSKIP("exiftool is not installed");
        Records records;
        for (int s = 0; s < 6; ++s) {
            VantrueRecord r;
            r.clock = r.clock.plusSeconds(s);
            r.north_south = s % 2 ? 'S' : 'N';
            r.east_west = s % 3 ? 'E' : 'W';
            r.latitude_minutes = quint8(10 + s);
            r.longitude_sixthousandths = quint16(100 * s);
            r.speed_mph = quint16(20 + 9 * s);
            r.course_deg = quint16(50 * s);
            r.acceleration_g = {float(-1 + 0.1 * s), float(0.2 * s), 0.03f};
            records.push_back(r);
        }
        const QString path = writeRecords(m_dir, QStringLiteral("crosscheck.mp4"), records);
        const Telemetry native = TelemetryReaderRegistry::nativeOnly().read(path).telemetry;
        const Telemetry tool = test::exifToolReading(path);
        QCOMPARE(native.fixes.size(), std::size_t(6));
        QCOMPARE(tool.fixes.size(), native.fixes.size());
        for (std::size_t i = 0; i < native.fixes.size(); ++i) {
            const GpsFix& n = native.fixes[i];
            const GpsFix& t = tool.fixes[i];
            QCOMPARE(t.time_ms, n.time_ms);
            QVERIFY(qAbs(t.latitude_deg - n.latitude_deg) < 1e-9);
            QVERIFY(qAbs(t.longitude_deg - n.longitude_deg) < 1e-9);
            QVERIFY(qAbs(*t.speed_mps - *n.speed_mps) < 1e-4);
            QCOMPARE(t.course_deg, n.course_deg);
        }
        QCOMPARE(tool.acceleration.size(), native.acceleration.size());
        for (std::size_t i = 0; i < native.acceleration.size(); ++i) {
            QVERIFY(qAbs(tool.acceleration[i].x_g - native.acceleration[i].x_g) < 1e-9);
            QVERIFY(qAbs(tool.acceleration[i].y_g - native.acceleration[i].y_g) < 1e-9);
            QVERIFY(qAbs(tool.acceleration[i].z_g - native.acceleration[i].z_g) < 1e-9);
        }
    }

    void damagedFilesStayBounded() {
        Records records(20);
        for (int s = 0; s < 20; ++s)
            records[std::size_t(s)].latitude_sixthousandths = quint16(s * 10);
        const QByteArray original =
            test::readWholeFile(writeRecords(m_dir, QStringLiteral("random.mp4"), records));
        QVERIFY(!original.isEmpty());
        const test::DamagedReads reads =
            test::readDamagedCopies(original, 20261219, VantrueTelemetryReader::kName, {0x88, 0});
        QVERIFY2(reads.broken.isEmpty(), qPrintable(reads.broken));
        QVERIFY(reads.claimed > 1000);
    }
};

QTEST_GUILESS_MAIN(TestVantrueTelemetry)
#include "tst_vantrue_telemetry.moc"
