// The GPS log and G-sensor boxes BlackVue cameras write at the top of their files.

#include "RealFiles.h"
#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/BlackVueTelemetryReader.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <optional>

using namespace trevano;
using test::box;

namespace {

// The camera's clock at the first line: 2026-12-13 10:00:00.000.
constexpr qint64 kFirstStamp = 1797156000000;

enum class Layout { InFreeBox, TopLevel };

// Two fixes a second apart written as RMC + GGA pairs, then a line without a fix.
QByteArray gpsLog(qint64 first = kFirstStamp) {
    const auto line = [](qint64 stamp, const QByteArray& body) {
        return '[' + QByteArray::number(stamp) + ']' + test::nmea(body) + "\r\n";
    };
    return line(first, "GPRMC,100000.00,A,5211.4350,N,02047.3690,E,20.0,90.5,131226,,,A") +
           line(first, "GPGGA,100000.00,5211.4350,N,02047.3690,E,1,08,0.9,110.5,M,33.1,M,,") +
           line(first, "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1") +
           line(first + 1000, "GPRMC,100001.00,A,5211.4400,N,02047.3800,E,21.0,91.0,131226,,,A") +
           line(first + 1000, "GPGGA,100001.00,5211.4400,N,02047.3800,E,1,08,0.9,111.0,M,33.1,M,,") +
           line(first + 2000, "GPRMC,100002.00,V,,,,,,,131226,,,N") + QByteArray(40, '\0');
}

QByteArray record(std::uint32_t time_ms, std::int16_t x, std::int16_t y, std::int16_t z) {
    return test::be32(time_ms) + test::be16(std::uint16_t(x)) + test::be16(std::uint16_t(y)) +
           test::be16(std::uint16_t(z));
}

// Two readings, zero padding, the end mark and a reading after it that is not read.
QByteArray accelerationRecords() {
    return record(0, 0, 0, 128) + record(100, 64, -128, 256) + QByteArray(20, '\0') +
           test::be32(0xffffffffu) + QByteArray(6, '\0') + record(200, 1, 1, 1);
}

QByteArray cameraBoxes(Layout layout, const QByteArray& gps, const QByteArray& acceleration,
                       std::optional<qint64> start) {
    QByteArray boxes =
        box("cprt", "Copyright (C) camera maker") + box("ptnm", QByteArray(4, '\0') + "REC.mp4");
    if (start)
        boxes += box("sttm", test::be64(std::uint64_t(*start)));
    if (!gps.isNull())
        boxes += box("gps ", gps);
    if (!acceleration.isNull())
        boxes += box("3gf ", acceleration);
    return layout == Layout::InFreeBox ? box("free", boxes) : boxes;
}

} // namespace

class TestBlackVueTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    void fixesAndAccelerationAreRead_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<qint64>("start"); // the 'sttm' box, -1 for none
        QTest::addColumn<int>("first_fix_ms");
        QTest::newRow("in a free box, from its start time")
            << int(Layout::InFreeBox) << kFirstStamp - 500 << 500;
        QTest::newRow("in a free box, no start time") << int(Layout::InFreeBox) << qint64(-1) << 0;
        QTest::newRow("top-level boxes, from the start time")
            << int(Layout::TopLevel) << kFirstStamp - 1500 << 1500;
        QTest::newRow("top-level boxes, no start time") << int(Layout::TopLevel) << qint64(-1) << 0;
        // A start time after the first line, or hours before it, is on another clock.
        QTest::newRow("start time after the first line") << int(Layout::InFreeBox) << kFirstStamp + 10 << 0;
        QTest::newRow("start time two hours before")
            << int(Layout::InFreeBox) << kFirstStamp - 7200 * 1000 << 0;
    }
    void fixesAndAccelerationAreRead() {
        QFETCH(int, layout);
        QFETCH(qint64, start);
        QFETCH(int, first_fix_ms);
        const QString path = m_dir.write(
            QStringLiteral("bv.mp4"),
            test::withCameraBoxes(cameraBoxes(Layout(layout), gpsLog(), accelerationRecords(),
                                              start < 0 ? std::nullopt : std::optional<qint64>(start))));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.format_name, BlackVueTelemetryReader::kName);
        QVERIFY(!r.telemetry.defect);
        const auto& fixes = r.telemetry.fixes;
        QCOMPARE(fixes.size(), std::size_t(3));
        const std::uint32_t first = std::uint32_t(first_fix_ms);
        QCOMPARE(fixes[0].time_ms, first);
        QCOMPARE(fixes[1].time_ms, first + 1000);
        QCOMPARE(fixes[2].time_ms, first + 2000);
        QVERIFY(fixes[0].isValid() && fixes[1].isValid());
        QVERIFY(!fixes[2].isValid());
        QVERIFY(std::abs(fixes[0].latitude_deg - (52 + 11.4350 / 60)) < 1e-12);
        QVERIFY(std::abs(fixes[0].longitude_deg - (20 + 47.3690 / 60)) < 1e-12);
        QCOMPARE(fixes[0].altitude_m, std::optional<double>(110.5));
        QVERIFY(fixes[0].speed_mps && std::abs(*fixes[0].speed_mps - 20.0 * 1852 / 3600) < 1e-12);
        QCOMPARE(fixes[0].course_deg, std::optional<double>(90.5));
        QCOMPARE(fixes[1].altitude_m, std::optional<double>(111.0));
        // The UTC time is the receiver's, not the camera's clock.
        QCOMPARE(
            fixes[0].utc_ms,
            std::optional<qint64>(QDateTime(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch()));
        QCOMPARE(fixes[2].utc_ms,
                 std::optional<qint64>(
                     QDateTime(QDate(2026, 12, 13), QTime(10, 0, 2), Qt::UTC).toMSecsSinceEpoch()));

        const auto& a = r.telemetry.acceleration;
        QCOMPARE(a.size(), std::size_t(2));
        QCOMPARE(a[0].time_ms, 0u);
        QCOMPARE(a[0].z_g, 1.0);
        QCOMPARE(a[1].time_ms, 100u);
        QCOMPARE(a[1].x_g, 0.5);
        QCOMPARE(a[1].y_g, -1.0);
        QCOMPARE(a[1].z_g, 2.0);
        QVERIFY(r.bytes_read <= r.file_size);
    }

    void eitherBoxAloneIsRead() {
        const TelemetryResult gps = TelemetryReaderRegistry::nativeOnly().read(m_dir.write(
            QStringLiteral("gps-only.mp4"),
            test::withCameraBoxes(cameraBoxes(Layout::InFreeBox, gpsLog(), QByteArray(), std::nullopt))));
        QCOMPARE(gps.telemetry.format_name, BlackVueTelemetryReader::kName);
        QCOMPARE(gps.telemetry.fixes.size(), std::size_t(3));
        QVERIFY(gps.telemetry.acceleration.empty());
        const TelemetryResult acceleration = TelemetryReaderRegistry::nativeOnly().read(
            m_dir.write(QStringLiteral("3gf-only.mp4"),
                        test::withCameraBoxes(cameraBoxes(Layout::TopLevel, QByteArray(),
                                                          accelerationRecords(), std::nullopt))));
        QCOMPARE(acceleration.status, TelemetryStatus::Read);
        QCOMPARE(acceleration.telemetry.format_name, BlackVueTelemetryReader::kName);
        QVERIFY(acceleration.telemetry.fixes.empty());
        QCOMPARE(acceleration.telemetry.acceleration.size(), std::size_t(2));
    }

    // Boxes of the same names that are not the camera's log are left to other readers.
    void otherBoxesAreNotClaimed_data() {
        QTest::addColumn<QByteArray>("top_level");
        QTest::addColumn<QByteArray>("in_movie");
        QTest::newRow("a log box inside the movie box") << QByteArray() << box("gps ", gpsLog());
        QTest::newRow("a padding free box") << box("free", QByteArray(64, '\0')) << QByteArray();
        QTest::newRow("a free box of other boxes") << box("free", box("abcd", gpsLog())) << QByteArray();
        QTest::newRow("a top-level gps box of binary records")
            << box("gps ", test::be32(0x01020304) + QByteArray(60, '\x7f')) << QByteArray();
        QTest::newRow("a log without timestamps")
            << box("gps ", test::nmea("GPRMC,,V,,,,,,,,,,N")) << QByteArray();
        QTest::newRow("an empty 3gf box")
            << box("free", box("cprt", "x") + box("3gf ", QByteArray(9, '\1'))) << QByteArray();
    }
    void otherBoxesAreNotClaimed() {
        QFETCH(QByteArray, top_level);
        QFETCH(QByteArray, in_movie);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(
            m_dir.write(QStringLiteral("other.mp4"), test::withCameraBoxes(top_level, in_movie)));
        QVERIFY(r.telemetry.format_name != BlackVueTelemetryReader::kName);
    }

    void aDamagedSentenceIsADefectAndTheRestIsRead() {
        QByteArray log = gpsLog();
        // The second RMC no longer matches its checksum (one digit changed).
        log.replace("5211.4400,N,02047.3800,E,21.0", "5211.4490,N,02047.3800,E,21.0");
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(m_dir.write(
            QStringLiteral("bad-line.mp4"),
            test::withCameraBoxes(cameraBoxes(Layout::InFreeBox, log, QByteArray(), std::nullopt))));
        QCOMPARE(r.status, TelemetryStatus::Read);
        QVERIFY(r.telemetry.defect);
        QCOMPARE(r.telemetry.defect->fixes_before, std::size_t(1));
        QVERIFY(r.telemetry.defect->message.contains(QLatin1String("5211.4490")));
        // The GGA of that second still gives its fix; the void line after it is read too.
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(3));
        QCOMPARE(r.telemetry.fixes[1].altitude_m, std::optional<double>(111.0));
        QVERIFY(std::abs(r.telemetry.fixes[1].latitude_deg - (52 + 11.44 / 60)) < 1e-12);
    }

    // A file cut in the middle of its log keeps the lines before the cut.
    void aTruncatedFileKeepsWhatItHolds() {
        const QString path =
            m_dir.write(QStringLiteral("cut.mp4"),
                        test::withCameraBoxes(
                            cameraBoxes(Layout::InFreeBox, gpsLog(), accelerationRecords(), std::nullopt)));
        const QByteArray whole = test::readWholeFile(path);
        QVERIFY(!whole.isEmpty());
        // Within the checksum of the second RMC.
        const qsizetype cut = whole.indexOf('*', whole.indexOf("GPRMC,100001.00")) + 2;
        QVERIFY(cut > 2);
        QVERIFY(QFile::resize(path, cut));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.format_name, BlackVueTelemetryReader::kName);
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(1));
        QCOMPARE(r.telemetry.fixes[0].altitude_m, std::optional<double>(110.5));
        QVERIFY(r.telemetry.defect); // the cut sentence
        QVERIFY(r.telemetry.acceleration.empty());
        QVERIFY(r.bytes_read <= r.file_size);
    }

    // Sizes and counts beyond the file: what the file holds is read, nothing more.
    void boxesReachingPastTheEndAreCut() {
        QByteArray bytes = box("ftyp", "isom\0\0\0\0isom");
        bytes += box("free", box("gps ", gpsLog()));
        bytes += test::be32(0x7fffffff) + "3gf " + record(10, 128, 0, 0) + record(20, 0, 128, 0) + "\1\2\3";
        const TelemetryResult r = test::readNative(bytes);
        QCOMPARE(r.telemetry.format_name, BlackVueTelemetryReader::kName);
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(3));
        QCOMPARE(r.telemetry.acceleration.size(), std::size_t(2));
        QCOMPARE(r.telemetry.acceleration[1].y_g, 1.0);
        QVERIFY(r.bytes_read <= 4 * std::uint64_t(bytes.size()));
    }

    // Lines out of order, a timestamp that overflows, a line without a timestamp of its own.
    void oddLinesDoNotBreakTheLog() {
        const auto stamp = [](qint64 ms) { return '[' + QByteArray::number(ms) + ']'; };
        const QByteArray log =
            stamp(kFirstStamp + 2000) +
            test::nmea("GPRMC,100002.00,A,5211.4350,N,02047.3690,E,1.0,1.0,131226,,,A") + "\n" +
            test::nmea("GPGGA,100002.00,5211.4350,N,02047.3690,E,1,08,0.9,99.0,M,,M,,") + "\n" +
            "[99999999999999999999999]" + test::nmea("GPRMC,,V,,,,,,,,,,N") + "\n" + stamp(kFirstStamp) +
            test::nmea("GPRMC,100000.00,A,5211.4350,N,02047.3690,E,1.0,1.0,131226,,,A") + "\n" +
            QByteArray(100000, '\n');
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(m_dir.write(
            QStringLiteral("odd.mp4"),
            test::withCameraBoxes(cameraBoxes(Layout::InFreeBox, log, QByteArray(), kFirstStamp - 1000))));
        QCOMPARE(r.telemetry.format_name, BlackVueTelemetryReader::kName);
        QVERIFY(!r.telemetry.defect);
        const auto& fixes = r.telemetry.fixes;
        QCOMPARE(fixes.size(), std::size_t(3));
        QCOMPARE(fixes[0].time_ms, 1000u);
        QVERIFY(fixes[0].isValid());
        // The GGA without a timestamp joins its RMC; the line whose timestamp does not read
        // takes the one before it.
        QCOMPARE(fixes[1].time_ms, 3000u);
        QCOMPARE(fixes[1].altitude_m, std::optional<double>(99.0));
        QCOMPARE(fixes[2].time_ms, 3000u);
        QVERIFY(!fixes[2].isValid());
    }
    // Bytes changed at random and files cut anywhere: never a crash, a hang or a read
    // beyond what the file holds; whatever is read is in time order.
    void damagedBytesAreReadSafely() {
        QByteArray whole = box("ftyp", "isom\0\0\0\0isom");
        whole += cameraBoxes(Layout::InFreeBox, gpsLog(), accelerationRecords(), kFirstStamp - 100);
        whole += box("mdat", QByteArray(64, '\0'));
        QRandomGenerator random(20261213);
        for (int round = 0; round < 2000; ++round) {
            const QByteArray bytes = test::damagedCopy(whole, random);
            const TelemetryResult r = test::readNative(bytes);
            QVERIFY(r.bytes_read <= 4 * std::uint64_t(bytes.size()) + 4096);
            QVERIFY(r.telemetry.fixes.size() <= 8);
            QVERIFY(r.telemetry.acceleration.size() <= 8);
            QVERIFY(test::inTimeOrder(r.telemetry.fixes));
            QVERIFY(test::inTimeOrder(r.telemetry.acceleration));
        }
    }

    // Other cameras' files, among them one with a top-level 'GPS ' box, are not this
    // reader's.
    void otherCamerasRealFilesAreNotClaimed_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("GoPro") << QStringLiteral("gopro_karma.mp4");
        QTest::newRow("phone") << QStringLiteral("android_mett.mp4");
        QTest::newRow("70mai") << QStringLiteral("70mai_NO20191130-120156-000121.MP4");
    }
    void otherCamerasRealFilesAreNotClaimed() {
        QFETCH(QString, name);
        const QString path = realFile(name.toLatin1().constData());
        if (path.isEmpty())
            QSKIP("the real camera files are not on this machine");
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QVERIFY(!r.telemetry.format_name.contains(BlackVueTelemetryReader::kName));
    }
};

QTEST_GUILESS_MAIN(TestBlackVueTelemetry)
#include "tst_blackvue_telemetry.moc"
