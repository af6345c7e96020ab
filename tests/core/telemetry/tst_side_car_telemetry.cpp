// GPS logs kept beside a recording: GPX tracks and NMEA logs.

#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/MemoryByteSource.h"
#include "core/telemetry/SideCarFile.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/GpxSideCarReader.h"
#include "core/telemetry/readers/NmeaSideCarReader.h"
#include "core/telemetry/readers/RecorderTelemetryReader.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

#include <sys/stat.h>

using namespace trevano;

namespace {

constexpr double kAbsent = -1e9;

qint64 utc(int hours, int minutes, int seconds, int ms = 0) {
    return test::utcMs(2026, 12, 13, hours, minutes, seconds, ms);
}

// A recording with no GPS of its own: no track at all, or the recorder's G-sensor only.
enum class OwnTelemetry { None, AccelerationOnly };

RecordingOptions recording(OwnTelemetry own) {
    RecordingOptions options;
    options.video_tracks.clear();
    if (own == OwnTelemetry::None) {
        options.sensor_track = SensorTrack::Absent;
    } else {
        for (int i = 0; i < 5; ++i)
            options.sensor_samples.push_back(
                {std::uint32_t(i * 100), SensorSampleEncoder::gSensor(127, 127, 190)});
    }
    return options;
}

const QByteArray kGpx11Head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"logger\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
    "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\">\n"
    "<trk><name>drive</name><trkseg>\n";
const QByteArray kGpxTail = "</trkseg></trk></gpx>\n";

QByteArray trkpt(const QByteArray& lat, const QByteArray& lon, const QByteArray& inner) {
    return "<trkpt lat=\"" + lat + "\" lon=\"" + lon + "\">" + inner + "</trkpt>\n";
}

QByteArray nmeaLines(const QList<QByteArray>& bodies, const QByteArray& prefix = {}) {
    QByteArray text;
    for (const QByteArray& body : bodies)
        text += prefix + test::nmea(body) + "\r\n";
    return text;
}

} // namespace

class TestSideCarTelemetry : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FixtureFolder> m_dir;

    QString writeRecording(OwnTelemetry own, const QString& name = QStringLiteral("REC_0001.MP4")) {
        return m_dir->write(name, recording(own));
    }

    void writeBeside(const QString& name, const QByteArray& bytes) {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

private slots:
    void initTestCase() { quietMediaLibraryLog(); }
    void init() {
        m_dir = std::make_unique<test::FixtureFolder>();
        QVERIFY(m_dir->isValid());
    }

    void sideCarFilesGiveFixes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<int>>("times_ms");
        QTest::addColumn<QList<bool>>("valid");
        QTest::addColumn<double>("first_latitude");
        QTest::addColumn<double>("first_altitude");
        QTest::addColumn<double>("first_speed_mps");
        QTest::addColumn<qint64>("first_utc_ms");

        QTest::newRow("GPX 1.1, speed in an extension")
            << QStringLiteral("REC_0001.gpx")
            << kGpx11Head +
                   trkpt("52.1905833", "20.7894833",
                         "<ele>110.5</ele><time>2026-12-13T10:00:00Z</"
                         "time><extensions><gpxtpx:TrackPointExtension>"
                         "<gpxtpx:speed>12.5</gpxtpx:speed></gpxtpx:TrackPointExtension></extensions>") +
                   trkpt("52.1906", "20.7895", "<ele>111</ele><time>2026-12-13T10:00:01.500Z</time>") +
                   trkpt("52.1907", "20.7896", "<time>2026-12-13T11:00:03+01:00</time>") + kGpxTail
            << GpxSideCarReader::kName << QList<int>{0, 1500, 3000} << QList<bool>{true, true, true}
            << 52.1905833 << 110.5 << 12.5 << utc(10, 0, 0);
        QTest::newRow("GPX 1.0 speed and course, upper-case extension")
            << QStringLiteral("REC_0001.GPX")
            << QByteArray(
                   "<?xml version=\"1.0\"?><gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\">"
                   "<trk><trkseg>") +
                   trkpt("-33.5", "-70.25",
                         "<time>2026-12-13T10:00:00Z</time><course>270.5</course><speed>3.25</speed>") +
                   trkpt("-33.6", "-70.25", "<time>2026-12-13T10:00:01Z</time><fix>none</fix>") + kGpxTail
            << GpxSideCarReader::kName << QList<int>{0, 1000} << QList<bool>{true, false} << -33.5 << kAbsent
            << 3.25 << utc(10, 0, 0);
        QTest::newRow("GPX points out of order, one without time, one without position")
            << QStringLiteral("REC_0001.gpx")
            << kGpx11Head + trkpt("52.2", "20.8", "<time>2026-12-13T10:00:02Z</time>") +
                   trkpt("52.1", "20.8", "<time>2026-12-13T10:00:00Z</time>") + trkpt("52.3", "20.8", "") +
                   trkpt("north", "20.8", "<time>2026-12-13T10:00:01Z</time>") + kGpxTail
            << GpxSideCarReader::kName << QList<int>{0, 1000, 2000} << QList<bool>{true, false, true} << 52.1
            << kAbsent << kAbsent << utc(10, 0, 0);
        QTest::newRow("NMEA across midnight")
            << QStringLiteral("REC_0001.nmea")
            << nmeaLines({"GPGSV,1,1,01,10,85,351,43",
                          "GPRMC,235959.50,A,5211.4350,N,02047.3690,E,20.0,90.5,121226,,,A",
                          "GPGGA,235959.50,5211.4350,N,02047.3690,E,1,08,0.9,110.5,M,,M,,",
                          "GPRMC,000000.50,A,5211.4400,N,02047.3690,E,20.0,90.5,131226,,,A",
                          "GPGGA,000000.50,5211.4400,N,02047.3690,E,1,08,0.9,111.0,M,,M,,",
                          "GPRMC,000001.50,V,,,,,,,131226,,,N"})
            << NmeaSideCarReader::kName << QList<int>{0, 1000, 2000} << QList<bool>{true, true, false}
            << 52 + 11.4350 / 60 << 110.5 << 20.0 * 1852 / 3600
            << QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59, 500), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("NMEA in a .txt, GGA only")
            << QStringLiteral("REC_0001.txt")
            << nmeaLines({"GNGGA,100000,5211.4350,S,02047.3690,W,1,08,0.9,-5.0,M,,M,,",
                          "GNGGA,100002,5211.4350,S,02047.3690,W,1,08,0.9,-6.0,M,,M,,"})
            << NmeaSideCarReader::kName << QList<int>{0, 2000} << QList<bool>{true, true}
            << -(52 + 11.4350 / 60) << -5.0 << kAbsent << qint64(-1);
        QTest::newRow("NMEA lines with the camera's timestamps")
            << QStringLiteral("REC_0001.NMEA")
            << nmeaLines({"GPRMC,100000,A,5211.4350,N,02047.3690,E,0.0,0.0,131226,,",
                          "GPRMC,100001,A,5211.4350,N,"
                          "02047.3690,E,0.0,0.0,131226,,"},
                         "[1797156000000]")
            << NmeaSideCarReader::kName << QList<int>{0, 1000} << QList<bool>{true, true} << 52 + 11.4350 / 60
            << kAbsent << 0.0 << utc(10, 0, 0);
    }
    void sideCarFilesGiveFixes() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, format);
        QFETCH(QList<int>, times_ms);
        QFETCH(QList<bool>, valid);
        QFETCH(double, first_latitude);
        QFETCH(double, first_altitude);
        QFETCH(double, first_speed_mps);
        QFETCH(qint64, first_utc_ms);
        const QString path = writeRecording(OwnTelemetry::None);
        writeBeside(name, content);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.format_name, format);
        QVERIFY(!r.telemetry.defect);
        const auto& fixes = r.telemetry.fixes;
        QCOMPARE(int(fixes.size()), times_ms.size());
        for (qsizetype i = 0; i < times_ms.size(); ++i) {
            QCOMPARE(fixes[std::size_t(i)].time_ms, std::uint32_t(times_ms[i]));
            QCOMPARE(fixes[std::size_t(i)].isValid(), valid[i]);
        }
        QVERIFY(std::abs(fixes[0].latitude_deg - first_latitude) < 1e-12);
        QCOMPARE(fixes[0].altitude_m.value_or(kAbsent), first_altitude);
        QVERIFY(std::abs(fixes[0].speed_mps.value_or(kAbsent) - first_speed_mps) < 1e-12);
        QCOMPARE(fixes[0].utc_ms.value_or(-1), first_utc_ms);
        QVERIFY(r.telemetry.acceleration.empty());
    }

    // The recording's own acceleration stays; the side-car file adds the GPS it lacks.
    void aSideCarAddsGpsToTheRecordersAcceleration() {
        const QString path =
            writeRecording(OwnTelemetry::AccelerationOnly, QStringLiteral("evt_141023_123519.mp4"));
        writeBeside(QStringLiteral("evt_141023_123519.gpx"),
                    kGpx11Head + trkpt("52.19", "20.78", "<time>2026-12-13T10:00:00Z</time>") + kGpxTail);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.format_name,
                 QStringLiteral("%1 + %2").arg(RecorderTelemetryReader::kName, GpxSideCarReader::kName));
        QCOMPARE(r.telemetry.acceleration.size(), std::size_t(5));
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(1));
        QCOMPARE(r.telemetry.fixes[0].latitude_deg, 52.19);
    }

    // GPX is asked before NMEA; a recording whose own file has GPS does not read either.
    void gpxComesFirst() {
        const QString path = writeRecording(OwnTelemetry::None);
        writeBeside(QStringLiteral("REC_0001.nmea"),
                    nmeaLines({"GPRMC,100000,A,5211.4350,N,02047.3690,E,0.0,0.0,131226,,"}));
        writeBeside(QStringLiteral("REC_0001.gpx"),
                    kGpx11Head + trkpt("1.5", "2.5", "<time>2026-12-13T10:00:00Z</time>") + kGpxTail);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.format_name, GpxSideCarReader::kName);
        QCOMPARE(r.telemetry.fixes[0].latitude_deg, 1.5);
        QCOMPARE(TelemetryReaderRegistry::nativeOnly().names().mid(
                     TelemetryReaderRegistry::nativeOnly().names().size() - 2),
                 (QStringList{GpxSideCarReader::kName, NmeaSideCarReader::kName}));
    }

    // Files that are not what their extension says, and names that are not files.
    void otherFilesBesideAreNotRead_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("KML named .gpx")
            << QStringLiteral("REC_0001.gpx") << QByteArray("<?xml version=\"1.0\"?><kml><Document/></kml>");
        QTest::newRow("text named .gpx") << QStringLiteral("REC_0001.gpx") << QByteArray("trkpt lat=1 lon=2");
        QTest::newRow("notes in a .txt")
            << QStringLiteral("REC_0001.txt") << QByteArray("drive to work\n$5 parking\n");
        QTest::newRow("NMEA with wrong checksums only")
            << QStringLiteral("REC_0001.nmea")
            << QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B\n");
        QTest::newRow("another recording's log")
            << QStringLiteral("REC_0002.gpx")
            << kGpx11Head + trkpt("1", "2", "<time>2026-12-13T10:00:00Z</time>") + kGpxTail;
        QTest::newRow("an empty .nmea") << QStringLiteral("REC_0001.nmea") << QByteArray();
    }
    void otherFilesBesideAreNotRead() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString path = writeRecording(OwnTelemetry::None);
        writeBeside(name, content);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.status, TelemetryStatus::NoTelemetry);
        QVERIFY(r.telemetry.format_name.isEmpty());
    }

    // A FIFO named like a log would block an open until a writer came.
    void aFifoBesideDoesNotBlock_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("gpx") << QStringLiteral("REC_0001.gpx");
        QTest::newRow("nmea") << QStringLiteral("REC_0001.nmea");
        QTest::newRow("txt") << QStringLiteral("REC_0001.txt");
    }
    void aFifoBesideDoesNotBlock() {
        QFETCH(QString, name);
        const QString path = writeRecording(OwnTelemetry::None);
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir->filePath(name)).constData(), 0600), 0);
        QElapsedTimer timer;
        timer.start();
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(r.status, TelemetryStatus::NoTelemetry);
        QVERIFY(!SideCarFile::read(m_dir->filePath(name)));
    }

    void aFolderBesideIsNotRead() {
        const QString path = writeRecording(OwnTelemetry::None);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("REC_0001.gpx")));
        QCOMPARE(TelemetryReaderRegistry::nativeOnly().read(path).status, TelemetryStatus::NoTelemetry);
    }

    // A log larger than any camera writes is not read (a sparse file: no disk is used).
    void aHugeSideCarIsNotRead() {
        const QString path = writeRecording(OwnTelemetry::None);
        const QString gpx = m_dir->filePath(QStringLiteral("REC_0001.gpx"));
        writeBeside(QStringLiteral("REC_0001.gpx"),
                    kGpx11Head + trkpt("1", "2", "<time>2026-12-13T10:00:00Z</time>") + kGpxTail);
        QVERIFY(TelemetryReaderRegistry::nativeOnly().read(path).telemetry.hasGps());
        QVERIFY(QFile::resize(gpx, SideCarFile::kMaxBytes + 1));
        QCOMPARE(TelemetryReaderRegistry::nativeOnly().read(path).status, TelemetryStatus::NoTelemetry);
    }

    // Damaged logs: what reads before the damage stays, and the damage is named.
    void damagedLogsKeepWhatReads_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("fixes_before_defect");
        const QByteArray points = trkpt("1", "2", "<time>2026-12-13T10:00:00Z</time>") +
                                  trkpt("1.1", "2", "<time>2026-12-13T10:00:01Z</time>") +
                                  trkpt("1.2", "2", "<time>2026-12-13T10:00:02Z</time>");
        QTest::newRow("GPX cut short")
            << QStringLiteral("REC_0001.gpx")
            << (kGpx11Head + points).left(kGpx11Head.size() + points.size() - 30) << 2 << 2;
        QTest::newRow("GPX with a broken tag") << QStringLiteral("REC_0001.gpx")
                                               << kGpx11Head + points.left(points.indexOf("<trkpt", 10)) +
                                                      "<trkpt lat=\"1\"<<" + points + kGpxTail
                                               << 1 << 1;
        QTest::newRow("NMEA with a damaged line")
            << QStringLiteral("REC_0001.nmea")
            << nmeaLines({"GPRMC,100000,A,5211.4350,N,02047.3690,E,0.0,0.0,131226,,"}) +
                   "$GPRMC,100001,A,5211.4350,N,02047.3690,E,0.0,0.0,131226,,*00\n" +
                   nmeaLines({"GPRMC,100002,A,5211.4350,N,02047.3690,E,0.0,0.0,131226,,"}) + "$GPRMC,1000"
            << 3 << 1;
    }
    void damagedLogsKeepWhatReads() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, fixes);
        QFETCH(int, fixes_before_defect);
        const QString path = writeRecording(OwnTelemetry::None);
        writeBeside(name, content);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(int(r.telemetry.fixes.size()), fixes);
        QVERIFY(r.telemetry.defect);
        QCOMPARE(int(r.telemetry.defect->fixes_before), fixes_before_defect);
    }

    // Bytes in memory have no path and so no side-car file.
    void bytesWithoutAPathHaveNoSideCar() {
        const QString path = writeRecording(OwnTelemetry::None);
        writeBeside(QStringLiteral("REC_0001.gpx"),
                    kGpx11Head + trkpt("1", "2", "<time>2026-12-13T10:00:00Z</time>") + kGpxTail);
        const QByteArray bytes = test::readWholeFile(path);
        QVERIFY(!bytes.isEmpty());
        MemoryByteSource source(test::byteSpan(bytes));
        QCOMPARE(TelemetryReaderRegistry::nativeOnly().read(source).status, TelemetryStatus::NoTelemetry);
        QCOMPARE(TelemetryReaderRegistry::nativeOnly().read(source, path).status, TelemetryStatus::Read);
    }
    // Logs with bytes changed at random or cut anywhere: fixes in time order, positions
    // within range, never a crash.
    void damagedSideCarsAreReadSafely() {
        const QString path = writeRecording(OwnTelemetry::None);
        const QByteArray gpx =
            kGpx11Head +
            trkpt("52.1905833", "20.7894833",
                  "<ele>110.5</ele><time>2026-12-13T10:00:00Z</time><speed>3</speed>") +
            trkpt("52.1906", "20.7895", "<time>2026-12-13T10:00:01.500Z</time><course>12</course>") +
            kGpxTail;
        const QByteArray nmea =
            nmeaLines({"GPRMC,235959.50,A,5211.4350,N,02047.3690,E,20.0,90.5,121226,,,A",
                       "GPGGA,235959.50,5211.4350,N,02047.3690,E,1,08,0.9,110.5,M,,M,,",
                       "GPRMC,000000.50,A,5211.4400,N,02047.3690,E,20.0,90.5,131226,,,A"});
        QRandomGenerator random(77);
        for (int round = 0; round < 600; ++round) {
            const bool is_gpx = round % 2 == 0;
            const QByteArray bytes = test::damagedCopy(is_gpx ? gpx : nmea, random, {}, 6);
            QFile::remove(m_dir->filePath(QStringLiteral("REC_0001.gpx")));
            QFile::remove(m_dir->filePath(QStringLiteral("REC_0001.nmea")));
            writeBeside(is_gpx ? QStringLiteral("REC_0001.gpx") : QStringLiteral("REC_0001.nmea"), bytes);
            const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
            const auto& fixes = r.telemetry.fixes;
            QVERIFY(fixes.size() <= 3);
            QVERIFY(test::inTimeOrder(fixes));
            for (const GpsFix& fix : fixes)
                QVERIFY(std::abs(fix.latitude_deg) <= 90 && std::abs(fix.longitude_deg) <= 180);
        }
    }
};

QTEST_GUILESS_MAIN(TestSideCarTelemetry)
#include "tst_side_car_telemetry.moc"
