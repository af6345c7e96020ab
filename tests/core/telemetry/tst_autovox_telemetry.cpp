// Auto-Vox's trailer after the MP4's last box: 'gps0' and 'gsen' chunks to fixes and
// acceleration, damaged trailers, the same bytes through ExifTool.

#include "DashcamLayoutFixtures.h"
#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/AutoVoxTelemetryReader.h"

#include <QFile>
#include <QTest>

using namespace trevano;
using test::AutoVoxGpsRecord;

namespace {

using Records = std::vector<AutoVoxGpsRecord>;

const test::CameraClock kClock{2023, 1, 7, 11, 19, 14};

AutoVoxGpsRecord at(int second, double latitude_ddmm = 4737.7053, double longitude_ddmm = 12209.9014) {
    AutoVoxGpsRecord r;
    r.clock = kClock.plusSeconds(second);
    r.time_ms = quint32(second * 1000 + 40);
    r.latitude_ddmm = latitude_ddmm;
    r.longitude_ddmm = longitude_ddmm;
    return r;
}

QByteArray gpsRecords(const Records& records) {
    QByteArray bytes;
    for (const AutoVoxGpsRecord& r : records)
        bytes += test::autoVoxGpsRecordBytes(r);
    return bytes;
}

QByteArray gsenRecords(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += test::autoVoxGsenRecordBytes(qint8(24 - i), qint8(-24 + i), qint8(12), quint32(i * 200));
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(AutoVoxGpsRecord)
Q_DECLARE_METATYPE(Records)

class TestAutoVoxTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

    // A recording with the trailer appended, as the camera leaves it.
    QString write(const QString& name, const QByteArray& trailer) {
        const QString path = m_dir.write(name, test::telemetryOnly());
        QFile file(path);
        if (!file.open(QIODevice::Append) || file.write(trailer) != trailer.size())
            qFatal("cannot append to %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    void recordsBecomeFixes_data() {
        QTest::addColumn<Records>("records");
        QTest::addColumn<double>("latitude_deg");
        QTest::addColumn<double>("longitude_deg");
        const double lat = 47 + 37.7053 / 60;
        const double lon = 122 + 9.9014 / 60;
        QTest::newRow("north-west") << Records{at(0), at(1)} << lat << -lon;
        AutoVoxGpsRecord south_east = at(0);
        south_east.south = 2;
        south_east.west = 1;
        QTest::newRow("south-east") << Records{south_east} << -lat << lon;
        AutoVoxGpsRecord other_bytes = at(0);
        other_bytes.south = 0;
        other_bytes.west = 0;
        QTest::newRow("hemisphere bytes of neither kind: north-east") << Records{other_bytes} << lat << lon;
    }
    void recordsBecomeFixes() {
        QFETCH(Records, records);
        QFETCH(double, latitude_deg);
        QFETCH(double, longitude_deg);
        const QString path =
            write(QStringLiteral("autovox.mp4"), test::autoVoxTrailer(gpsRecords(records), gsenRecords(3)));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.format_name, AutoVoxTelemetryReader::kName);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QVERIFY2(!r.telemetry.defect,
                 qPrintable(r.telemetry.defect ? r.telemetry.defect->message : QString()));
        QCOMPARE(r.telemetry.fixes.size(), records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const GpsFix& fix = r.telemetry.fixes[i];
            QCOMPARE(fix.time_ms, records[i].time_ms);
            QVERIFY(fix.isValid());
            QVERIFY(qAbs(fix.latitude_deg - latitude_deg) < 1e-12);
            QVERIFY(qAbs(fix.longitude_deg - longitude_deg) < 1e-12);
            QCOMPARE(fix.utc_ms, std::optional<qint64>(records[i].clock.utcMs()));
            QVERIFY(qAbs(*fix.speed_mps - 10 * 1852.0 / 3600) < 1e-12);
            QCOMPARE(fix.course_deg, std::optional<double>(90));
            QVERIFY(!fix.altitude_m);
        }
        const auto& a = r.telemetry.acceleration;
        QCOMPARE(a.size(), std::size_t(3));
        QCOMPARE(a[0].time_ms, 0u);
        QCOMPARE(a[0].x_g, 1.0);
        QCOMPARE(a[0].y_g, -1.0);
        QCOMPARE(a[0].z_g, 0.5);
        QCOMPARE(a[2].time_ms, 400u);
        QCOMPARE(a[2].x_g, 22.0 / 24);
    }

    // A receiver without a place: its clock, no position.
    void zerosAreNotAPlace() {
        AutoVoxGpsRecord searching = at(0, 0, 0);
        const QString path =
            write(QStringLiteral("searching.mp4"), test::autoVoxTrailer(gpsRecords({searching, at(1)}), {}));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(2));
        QCOMPARE(r.telemetry.fixes[0].validity, FixValidity::NotValid);
        QVERIFY(r.telemetry.fixes[0].utc_ms);
        QVERIFY(r.telemetry.fixes[1].isValid());
    }

    void damagedRecordsAreNamed_data() {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<int>("fixes");
        QTest::newRow("latitude past the pole") << test::autoVoxGpsRecordBytes(at(1, 9100, 100)) << 2;
        QTest::newRow("not a number") << test::autoVoxGpsRecordBytes(at(1, std::nan(""), 100)) << 2;
        // Out of step with the records: what follows in the chunk is not read.
        QTest::newRow("a record without its mark") << QByteArray(40, 'x') << 1;
    }
    void damagedRecordsAreNamed() {
        QFETCH(QByteArray, bad);
        QFETCH(int, fixes);
        Telemetry t;
        AutoVoxTelemetryReader::readGps0(
            test::autoVoxGpsRecordBytes(at(0)) + bad + test::autoVoxGpsRecordBytes(at(2)), t);
        QCOMPARE(int(t.fixes.size()), fixes);
        QVERIFY(t.defect);
        QCOMPARE(t.defect->fixes_before, std::size_t(1));
        QVERIFY2(t.defect->message.contains(QLatin1String("record 2 of the 'gps0' chunk")),
                 qPrintable(t.defect->message));
    }

    void damagedTrailersKeepWhatCameBefore_data() {
        QTest::addColumn<QByteArray>("trailer");
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("samples");
        QTest::addColumn<QString>("defect");
        const QByteArray gps = gpsRecords({at(0), at(1), at(2)});
        const QByteArray whole = test::autoVoxTrailer(gps, gsenRecords(4));
        const qsizetype gps_data = whole.indexOf("AITG");
        QTest::newRow("cut inside the third GPS record")
            << whole.left(gps_data + 2 * 40 + 17) << 2 << 0
            << QStringLiteral("'gps0' chunk ends inside record 3");
        QTest::newRow("cut inside the G-sensor chunk") << whole.left(whole.indexOf("AITS") + 12 + 5) << 3 << 1
                                                       << QStringLiteral("'gsen' chunk ends inside record 2");
        QTest::newRow("a chunk claiming far more than the file")
            << test::riffChunk("gpsa", QByteArray(8, '\1')) +
                   test::riffChunk("gps0", gps).replace(4, 4, test::littleEndian(quint32(0x1FFFFFF)))
            << 3 << 0 << QStringLiteral("file ends inside the trailer's 'gps0' chunk");
        QTest::newRow("a chunk of 32 MB or more")
            << test::riffChunk("gpsa", QByteArray(8, '\1')) + "gps0" +
                   test::littleEndian(quint32(0x2000000)) + gps
            << 0 << 0 << QStringLiteral("GPS trailer is damaged after 1 chunks");
        QTest::newRow("a tag of control bytes after the G-sensor chunk")
            << test::riffChunk("gps0", gps) + test::riffChunk("gsen", gsenRecords(2)) +
                   QByteArray("\x01\x02\x03\x04\x08\0\0\0", 8)
            << 3 << 2 << QStringLiteral("GPS trailer is damaged after 2 chunks");
    }
    void damagedTrailersKeepWhatCameBefore() {
        QFETCH(QByteArray, trailer);
        QFETCH(int, fixes);
        QFETCH(int, samples);
        QFETCH(QString, defect);
        const QString path = write(QStringLiteral("damaged.mp4"), trailer);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.format_name, AutoVoxTelemetryReader::kName);
        QCOMPARE(int(r.telemetry.fixes.size()), fixes);
        QCOMPARE(int(r.telemetry.acceleration.size()), samples);
        QVERIFY(r.telemetry.defect);
        QVERIFY2(r.telemetry.defect->message.contains(defect), qPrintable(r.telemetry.defect->message));
    }

    // A zero tag ends the trailer: what lies after it is not read.
    void aZeroTagEndsTheTrailer() {
        const QByteArray trailer = test::riffChunk("gps0", gpsRecords({at(0)})) + QByteArray(8, '\0') +
                                   test::riffChunk("gps0", gpsRecords({at(5)}));
        const TelemetryResult r =
            TelemetryReaderRegistry::nativeOnly().read(write(QStringLiteral("zero.mp4"), trailer));
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(1));
        QVERIFY(!r.telemetry.defect);
    }

    void otherEndingsAreNotClaimed_data() {
        QTest::addColumn<QByteArray>("trailer");
        QTest::newRow("a top-level 'gps0' box") << test::box("gps0", QByteArray(32, '\1'));
        QTest::newRow("a chunk of another tag") << test::riffChunk("abcd", gpsRecords({at(0)}));
        QTest::newRow("a tag whose length has its high byte set")
            << QByteArray("gps0") + test::littleEndian(quint32(0x01000028)) + gpsRecords({at(0)});
    }
    void otherEndingsAreNotClaimed() {
        QFETCH(QByteArray, trailer);
        const TelemetryResult r =
            TelemetryReaderRegistry::nativeOnly().read(write(QStringLiteral("other.mp4"), trailer));
        QVERIFY(r.telemetry.format_name != AutoVoxTelemetryReader::kName);
    }

    // The same bytes through ExifTool: the same times, places, dates, speeds, courses and
    // acceleration. The tool stops one record short in each chunk (its loop wants more
    // bytes after a record than the record needs), so the last of each is not compared.
    void exifToolReadsTheSame() {
        if (ExifToolTelemetryReader::installedProgram().isEmpty())
            QSKIP("exiftool is not installed");
        Records records;
        for (int s = 0; s < 6; ++s) {
            AutoVoxGpsRecord r = at(s, 4737.7053 + s, 12209.9014 - s * 0.01);
            r.south = s % 2 ? 2 : 1;
            r.west = s % 3 ? 2 : 1;
            r.speed_knots = quint16(30 + 7 * s);
            r.course_halves = quint8(20 * s);
            records.push_back(r);
        }
        const QString path = write(QStringLiteral("crosscheck.mp4"),
                                   test::autoVoxTrailer(gpsRecords(records), gsenRecords(5)));
        const Telemetry native = TelemetryReaderRegistry::nativeOnly().read(path).telemetry;
        const Telemetry tool = test::exifToolReading(path);
        QCOMPARE(native.fixes.size(), std::size_t(6));
        QCOMPARE(tool.fixes.size(), native.fixes.size() - 1);
        for (std::size_t i = 0; i < tool.fixes.size(); ++i) {
            const GpsFix& n = native.fixes[i];
            const GpsFix& t = tool.fixes[i];
            QCOMPARE(t.time_ms, n.time_ms);
            QVERIFY(qAbs(t.latitude_deg - n.latitude_deg) < 1e-9);
            QVERIFY(qAbs(t.longitude_deg - n.longitude_deg) < 1e-9);
            QCOMPARE(t.utc_ms, n.utc_ms);
            QVERIFY(qAbs(*t.speed_mps - *n.speed_mps) < 1e-9);
            QCOMPARE(t.course_deg, n.course_deg);
        }
        QCOMPARE(native.acceleration.size(), std::size_t(5));
        QCOMPARE(tool.acceleration.size(), native.acceleration.size() - 1);
        for (std::size_t i = 0; i < tool.acceleration.size(); ++i) {
            QCOMPARE(tool.acceleration[i].time_ms, native.acceleration[i].time_ms);
            QVERIFY(qAbs(tool.acceleration[i].x_g - native.acceleration[i].x_g) < 1e-12);
            QVERIFY(qAbs(tool.acceleration[i].y_g - native.acceleration[i].y_g) < 1e-12);
            QVERIFY(qAbs(tool.acceleration[i].z_g - native.acceleration[i].z_g) < 1e-12);
        }
    }

    void damagedFilesStayBounded() {
        Records records;
        for (int s = 0; s < 20; ++s)
            records.push_back(at(s, 4737.7053 + s));
        const QByteArray trailer = test::autoVoxTrailer(gpsRecords(records), gsenRecords(40));
        const QByteArray original = test::readWholeFile(write(QStringLiteral("random.mp4"), trailer));
        QVERIFY(!original.isEmpty());
        const qsizetype trailer_at = original.size() - trailer.size();
        const test::DamagedReads reads =
            test::readDamagedCopies(original, 20261216, AutoVoxTelemetryReader::kName, {40, 12},
                                    test::mostlyWithin(trailer_at, trailer.size()));
        QVERIFY2(reads.broken.isEmpty(), qPrintable(reads.broken));
        QVERIFY(reads.claimed > 1000);
    }
};

QTEST_GUILESS_MAIN(TestAutoVoxTelemetry)
#include "tst_autovox_telemetry.moc"
