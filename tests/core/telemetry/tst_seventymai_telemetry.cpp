// The 70mai 'GPS ' box: records to fixes, damaged boxes, the real camera's file.

#include "RealFiles.h"
#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/SeventyMaiTelemetryReader.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace trevano;
using test::box;

namespace {

struct Record {
    std::uint32_t seconds = 0;
    std::uint32_t speed_kmh_thousandths = 0;
    char latitude_hemisphere = 'N';
    std::uint32_t latitude_ddmm_thousandths = 0;
    char longitude_hemisphere = 'E';
    std::uint32_t longitude_ddmm_thousandths = 0;
};

QByteArray recordBytes(const Record& r) {
    QByteArray bytes;
    test::appendLe32(bytes, 1);
    test::appendLe32(bytes, 1);
    test::appendLe32(bytes, r.seconds);
    test::appendLe32(bytes, r.speed_kmh_thousandths);
    bytes.append(r.latitude_hemisphere);
    test::appendLe32(bytes, r.latitude_ddmm_thousandths);
    bytes.append(r.longitude_hemisphere);
    test::appendLe32(bytes, r.longitude_ddmm_thousandths);
    bytes.append(QByteArray(10, '\0'));
    return bytes;
}

// The records, then zero records up to the box's capacity (the camera sizes it up front).
QByteArray payloadOf(const std::vector<Record>& records, int capacity) {
    QByteArray payload;
    for (const Record& r : records)
        payload += recordBytes(r);
    while (payload.size() < capacity * SeventyMaiTelemetryReader::kRecordBytes)
        payload += QByteArray(SeventyMaiTelemetryReader::kRecordBytes, '\0');
    return payload;
}

double degrees(std::uint32_t ddmm_thousandths) {
    return ddmm_thousandths / 100000 + (ddmm_thousandths % 100000) / 60000.0;
}

struct Expected {
    std::uint32_t time_ms;
    FixValidity validity;
    double latitude_deg;
    double longitude_deg;
    double speed_kmh;
};

} // namespace

Q_DECLARE_METATYPE(Record)
Q_DECLARE_METATYPE(std::vector<Record>)
Q_DECLARE_METATYPE(std::vector<Expected>)

class TestSeventyMaiTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    void recordsBecomeFixes_data() {
        QTest::addColumn<std::vector<Record>>("records");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<std::vector<Expected>>("expected");
        // Top-level 'GPS ' boxes the camera left before the one the records are in.
        QTest::addColumn<QByteArray>("boxes_before");
        QTest::newRow("north-east, zero records after")
            << std::vector<Record>{{0, 105330, 'N', 5211435, 'E', 2047369},
                                   {1, 0, 'N', 5211431, 'E', 2047344}}
            << 10
            << std::vector<Expected>{{0, FixValidity::Valid, degrees(5211435), degrees(2047369), 105.33},
                                     {1000, FixValidity::Valid, degrees(5211431), degrees(2047344), 0}}
            << QByteArray();
        QTest::newRow("south-west") << std::vector<Record>{{7, 50000, 'S', 3351867, 'W', 7039500}} << 3
                                    << std::vector<Expected>{{7000, FixValidity::Valid, -degrees(3351867),
                                                              -degrees(7039500), 50}}
                                    << QByteArray();
        QTest::newRow("searching receiver: blank hemispheres")
            << std::vector<Record>{{0, 0, '\0', 0, '\0', 0}, {1, 12000, 'N', 4530000, 'E', 1230000}} << 5
            << std::vector<Expected>{{0, FixValidity::NotValid, 0, 0, -1},
                                     {1000, FixValidity::Valid, degrees(4530000), degrees(1230000), 12}}
            << QByteArray();
        QTest::newRow("full box, no zero record")
            << std::vector<Record>{{0, 1000, 'N', 100000, 'E', 200000}, {1, 2000, 'N', 100001, 'E', 200001}}
            << 2
            << std::vector<Expected>{{0, FixValidity::Valid, 1, 2, 1},
                                     {1000, FixValidity::Valid, degrees(100001), degrees(200001), 2}}
            << QByteArray();
        QTest::newRow("out of order: sorted by time")
            << std::vector<Record>{{2, 0, 'N', 100000, 'E', 100000}, {1, 0, 'N', 200000, 'E', 200000}} << 2
            << std::vector<Expected>{{1000, FixValidity::Valid, 2, 2, 0}, {2000, FixValidity::Valid, 1, 1, 0}}
            << QByteArray();
        QTest::newRow("poles and date line")
            << std::vector<Record>{{0, 0, 'S', 9000000, 'W', 18000000}} << 1
            << std::vector<Expected>{{0, FixValidity::Valid, -90, -180, 0}} << QByteArray();
        QTest::newRow("an empty 'GPS ' box first")
            << std::vector<Record>{{0, 105330, 'N', 5211435, 'E', 2047369}} << 4
            << std::vector<Expected>{{0, FixValidity::Valid, degrees(5211435), degrees(2047369), 105.33}}
            << box("GPS ", {});
        QTest::newRow("a 'GPS ' box of zero records first")
            << std::vector<Record>{{0, 105330, 'N', 5211435, 'E', 2047369}} << 4
            << std::vector<Expected>{{0, FixValidity::Valid, degrees(5211435), degrees(2047369), 105.33}}
            << box("GPS ", payloadOf({}, 5));
        QTest::newRow("fixes in two boxes, read in file order")
            << std::vector<Record>{{2, 3000, 'N', 5211440, 'E', 2047380}} << 4
            << std::vector<Expected>{{0, FixValidity::Valid, degrees(5211435), degrees(2047369), 1},
                                     {1000, FixValidity::Valid, degrees(5211437), degrees(2047375), 2},
                                     {2000, FixValidity::Valid, degrees(5211440), degrees(2047380), 3}}
            << box("GPS ", {}) + box("GPS ", payloadOf({{0, 1000, 'N', 5211435, 'E', 2047369},
                                                        {1, 2000, 'N', 5211437, 'E', 2047375}},
                                                       3));
    }

    void recordsBecomeFixes() {
        QFETCH(std::vector<Record>, records);
        QFETCH(int, capacity);
        QFETCH(std::vector<Expected>, expected);
        QFETCH(QByteArray, boxes_before);
        const QString path =
            m_dir.write(QStringLiteral("70mai.mp4"),
                        test::withCameraBoxes(boxes_before + box("GPS ", payloadOf(records, capacity))));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.format_name, SeventyMaiTelemetryReader::kName);
        QVERIFY(!r.telemetry.defect);
        QVERIFY(r.telemetry.acceleration.empty());
        QCOMPARE(r.telemetry.fixes.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const GpsFix& fix = r.telemetry.fixes[i];
            const Expected& e = expected[i];
            QCOMPARE(fix.time_ms, e.time_ms);
            QCOMPARE(fix.validity, e.validity);
            QVERIFY(!fix.utc_ms);
            QVERIFY(!fix.altitude_m);
            QVERIFY(!fix.course_deg);
            if (e.validity == FixValidity::NotValid) {
                QVERIFY(!fix.speed_mps);
                continue;
            }
            QVERIFY2(qAbs(fix.latitude_deg - e.latitude_deg) < 1e-12,
                     qPrintable(QString::number(fix.latitude_deg, 'f', 10)));
            QVERIFY2(qAbs(fix.longitude_deg - e.longitude_deg) < 1e-12,
                     qPrintable(QString::number(fix.longitude_deg, 'f', 10)));
            QVERIFY(fix.speed_mps);
            QVERIFY(qAbs(*fix.speed_mps - e.speed_kmh / 3.6) < 1e-9);
        }
    }

    // The first zero record ends the list: what lies after it is left from an earlier use.
    void theFirstZeroRecordEndsTheList() {
        const QByteArray payload = recordBytes({0, 0, 'N', 100000, 'E', 100000}) +
                                   QByteArray(SeventyMaiTelemetryReader::kRecordBytes, '\0') +
                                   recordBytes({2, 0, 'N', 200000, 'E', 200000});
        const Telemetry t = SeventyMaiTelemetryReader::fromPayload(payload);
        QCOMPARE(t.fixes.size(), std::size_t(1));
        QCOMPARE(t.fixes[0].latitude_deg, 1.0);
        QVERIFY(!t.defect);
    }

    // A record that does not read is named; the ones around it stay.
    void damagedRecordsAreNamed_data() {
        QTest::addColumn<Record>("bad");
        QTest::newRow("hemisphere letter") << Record{1, 0, 'X', 100000, 'E', 100000};
        QTest::newRow("latitude beyond the pole") << Record{1, 0, 'N', 9100000, 'E', 100000};
        QTest::newRow("longitude beyond the date line") << Record{1, 0, 'N', 100000, 'W', 0xFFFFFFFFu};
        QTest::newRow("seconds beyond the ms clock") << Record{0xFFFFFFFFu, 0, 'N', 100000, 'E', 100000};
    }
    void damagedRecordsAreNamed() {
        QFETCH(Record, bad);
        const std::vector<Record> records{
            {0, 0, 'N', 100000, 'E', 100000}, bad, {2, 0, 'N', 100000, 'E', 100000}};
        const Telemetry t = SeventyMaiTelemetryReader::fromPayload(payloadOf(records, 4));
        QCOMPARE(t.fixes.size(), std::size_t(2));
        QCOMPARE(t.fixes[0].time_ms, 0u);
        QCOMPARE(t.fixes[1].time_ms, 2000u);
        QVERIFY(t.defect);
        QCOMPARE(t.defect->fixes_before, std::size_t(1));
        QVERIFY2(t.defect->message.contains(QLatin1String("record 2")), qPrintable(t.defect->message));
    }

    // The file ends inside the box (the movie box after it is gone too): the whole
    // records before the cut are read.
    void aTruncatedBoxKeepsItsWholeRecords() {
        std::vector<Record> records;
        for (std::uint32_t s = 0; s < 5; ++s)
            records.push_back({s, s * 1000, 'N', 5000000 + s, 'E', 1000000 + s});
        const QByteArray gps = box("GPS ", payloadOf(records, 120));
        const QString path = m_dir.write(QStringLiteral("cut.mp4"), test::withCameraBoxes(gps));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qsizetype at = file.readAll().indexOf(gps);
        file.close();
        QVERIFY(at > 0);
        QVERIFY(file.resize(at + 8 + 3 * SeventyMaiTelemetryReader::kRecordBytes + 20));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.format_name, SeventyMaiTelemetryReader::kName);
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(3));
        QCOMPARE(r.telemetry.fixes[2].time_ms, 2000u);
        QVERIFY(r.telemetry.defect);
        QCOMPARE(r.telemetry.defect->fixes_before, std::size_t(3));
        QVERIFY2(r.telemetry.defect->message.contains(QLatin1String("record 4")),
                 qPrintable(r.telemetry.defect->message));
    }

    void otherBoxesAreNotClaimed_data() {
        QTest::addColumn<QByteArray>("top_level");
        const QByteArray records = payloadOf({{0, 0, 'N', 100000, 'E', 100000}}, 2);
        QTest::newRow("lower-case 'gps ' box") << box("gps ", records);
        QTest::newRow("'GPS ' box shorter than a record") << box("GPS ", records.left(20));
        QTest::newRow("'GPS ' box of text") << box("GPS ", QByteArray(72, 'x'));
        QTest::newRow("'GPS ' inside a free box") << box("free", box("GPS ", records));
    }
    void otherBoxesAreNotClaimed() {
        QFETCH(QByteArray, top_level);
        const QString path = m_dir.write(QStringLiteral("other.mp4"), test::withCameraBoxes(top_level));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QVERIFY(r.telemetry.format_name != SeventyMaiTelemetryReader::kName);
        QVERIFY(!r.telemetry.hasGps());
    }

    // Files with bytes changed at random and cut at random places: never a crash, fixes
    // stay proportional to the file and in time order.
    void damagedFilesStayBounded() {
        std::vector<Record> records;
        for (std::uint32_t s = 0; s < 20; ++s)
            records.push_back({s, s * 1000, 'N', 5000000 + s, 'E', 1000000 + s});
        const QByteArray original = test::readWholeFile(m_dir.write(
            QStringLiteral("random.mp4"), test::withCameraBoxes(box("GPS ", payloadOf(records, 30)))));
        QVERIFY(!original.isEmpty());
        const qsizetype gps_at = original.indexOf("GPS ") - 4;
        QVERIFY(gps_at > 0);
        QRandomGenerator random(20261213);
        int claimed = 0;
        // Most changes go into the box and its first records.
        const auto mostlyInTheBox = [gps_at](QRandomGenerator& random, qsizetype size) {
            return random.bounded(4) == 0 ? qsizetype(random.bounded(int(size)))
                                          : gps_at + qsizetype(random.bounded(8 + 21 * 36));
        };
        for (int round = 0; round < 4000; ++round) {
            const QByteArray bytes = test::damagedCopy(original, random, mostlyInTheBox);
            const TelemetryResult r = test::readNative(bytes);
            claimed += r.telemetry.format_name == SeventyMaiTelemetryReader::kName;
            QVERIFY(r.bytes_read <= 8 * (r.file_size + 1024));
            QVERIFY(r.telemetry.fixes.size() <= std::size_t(bytes.size()) / 36);
            QVERIFY(test::inTimeOrder(r.telemetry.fixes));
        }
        QVERIFY(claimed > 1000);
    }

    // A short recording from a 70mai camera: one record a second for 61 seconds.
    void theRealCamerasFile() {
        const QString path = realFile("70mai_NO20191130-120156-000121.MP4");
        if (path.isEmpty())
            QSKIP("the real camera files are not on this machine");
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.format_name, SeventyMaiTelemetryReader::kName);
        QVERIFY(!r.telemetry.defect);
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(61));
        const GpsFix& first = r.telemetry.fixes.front();
        QCOMPARE(first.time_ms, 0u);
        QVERIFY(first.isValid());
        QVERIFY(qAbs(first.latitude_deg - 52.1905833) < 1e-7);
        QVERIFY(qAbs(first.longitude_deg - 20.7894833) < 1e-7);
        QVERIFY(first.speed_mps && qAbs(*first.speed_mps - 105.33 / 3.6) < 1e-9);
        for (std::size_t i = 0; i < r.telemetry.fixes.size(); ++i) {
            QCOMPARE(r.telemetry.fixes[i].time_ms, std::uint32_t(i * 1000));
            QVERIFY(r.telemetry.fixes[i].isValid());
            QVERIFY(qAbs(r.telemetry.fixes[i].latitude_deg - 52.19) < 0.01);
            QVERIFY(qAbs(r.telemetry.fixes[i].longitude_deg - 20.78) < 0.02);
        }
        QVERIFY(r.bytes_read < r.file_size);
    }
};

QTEST_GUILESS_MAIN(TestSeventyMaiTelemetry)
#include "tst_seventymai_telemetry.moc"
