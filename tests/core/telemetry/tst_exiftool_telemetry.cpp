// The ExifTool fallback: its JSON made into fixes and acceleration, which files start the
// tool, and the limits on a tool that hangs or writes without end.

#include "RealFiles.h"
#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/MemoryByteSource.h"
#include "core/sensor/PositionedFile.h"
#include "core/telemetry/TelemetryFile.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/ExifToolTelemetryReader.h"
#include "core/telemetry/readers/RecorderTelemetryReader.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace trevano;
using test::appendBe32;
using test::gpmfRecord;
using test::sampleEntry;

namespace {

QString optionalText(const std::optional<double>& value, int decimals) {
    return value ? QString::number(*value, 'f', decimals) : QString();
}

// One fix as a line: time_ms utc lat lon altitude_m speed_mps course_deg validity.
QString describe(const GpsFix& fix) {
    const QString utc = fix.utc_ms
                            ? QDateTime::fromMSecsSinceEpoch(*fix.utc_ms, Qt::UTC).toString(Qt::ISODateWithMs)
                            : QString();
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
        .arg(fix.time_ms)
        .arg(utc, QString::number(fix.latitude_deg, 'f', 7), QString::number(fix.longitude_deg, 'f', 7),
             optionalText(fix.altitude_m, 2), optionalText(fix.speed_mps, 3), optionalText(fix.course_deg, 2),
             fix.isValid() ? QStringLiteral("valid") : QStringLiteral("not-valid"));
}

QString describe(const AccelerationSample& s) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(s.time_ms)
        .arg(QString::number(s.x_g, 'f', 4), QString::number(s.y_g, 'f', 4), QString::number(s.z_g, 'f', 4));
}

template <typename T> QStringList describeAll(const std::vector<T>& items) {
    QStringList lines;
    for (const T& item : items)
        lines << describe(item);
    return lines;
}

// One second of a GoPro camera's GPS: a date and 'count' positions (scaled integers),
// moving north 0.0001 degrees a second at 13.89 m/s.
QByteArray gpmfSecond(int second, int count) {
    QByteArray scale;
    for (std::uint32_t s : {10000000u, 10000000u, 1000u, 1000u, 100u})
        appendBe32(scale, s);
    QByteArray fixes;
    for (int i = 0; i < count; ++i) {
        appendBe32(fixes, std::uint32_t(473769000 + second * 1000 + i * 1000 / count));
        appendBe32(fixes, 85417000u);
        appendBe32(fixes, 420500u);
        appendBe32(fixes, 13890u);
        appendBe32(fixes, 1390u);
    }
    QByteArray stream = gpmfRecord("GPSU", 'U', 16, 1,
                                   QByteArray("240501100000.000").replace(11, 1, QByteArray::number(second)));
    stream += gpmfRecord("SCAL", 'l', 4, 5, scale);
    stream += gpmfRecord("GPS5", 'l', 20, std::uint16_t(count), fixes);
    const QByteArray strm = gpmfRecord("STRM", '\0', 1, std::uint16_t(stream.size()), stream);
    return gpmfRecord("DEVC", '\0', 1, std::uint16_t(strm.size()), strm);
}

RecordingOptions plainVideo() {
    RecordingOptions options;
    options.sensor_track = SensorTrack::Absent;
    options.duration_ms = 200;
    return options;
}

} // namespace

class TestExifToolTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

    // A stand-in for the tool: a shell script with the given body.
    QString script(const QString& name, const QByteArray& body) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body + "\n") < 0)
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    static bool claimedBy(const ExifToolTelemetryReader& reader, const QString& path) {
        PositionedFile bytes;
        if (!bytes.open(path))
            return false;
        TelemetryFile file(bytes, path);
        return reader.claims(file);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    void jsonToFixes_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("fixes");
        QTest::addColumn<QStringList>("acceleration");

        QTest::newRow("one record per sample, km/h, dates with Z")
            << QByteArray(R"([{"SourceFile":"a.mp4","Main:Duration":2,
                 "Doc1:SampleTime":0,"Doc1:SampleDuration":1,
                 "Doc1:GPSDateTime":"2014:11:14 07:34:24.000Z","Doc1:GPSLatitude":52.1905833,
                 "Doc1:GPSLongitude":20.7894833,"Doc1:GPSSpeed":36,"Doc1:GPSTrack":270.5,
                 "Doc2:Copy1:SampleTime":1,"Doc2:Copy1:SampleDuration":1,
                 "Doc2:Copy1:GPSDateTime":"2014:11:14 07:34:25.000Z","Doc2:Copy1:GPSLatitude":52.1905166,
                 "Doc2:Copy1:GPSLongitude":20.7890666,"Doc2:Copy1:GPSSpeed":"72",
                 "Doc2:Copy1:GPSAltitude":101.5}])")
            << QStringList{"0 2014-11-14T07:34:24.000Z 52.1905833 20.7894833  10.000 270.50 valid",
                           "1000 2014-11-14T07:34:25.000Z 52.1905166 20.7890666 101.50 20.000  valid"}
            << QStringList{};

        // Four positions in one sample: the first document's last record has no copy
        // number; records are put in the order of their dates and share the sample's time.
        QTest::newRow("several records in a sample, velocity parts in m/s")
            << QByteArray(R"([{"SourceFile":"k.mp4",
                 "Doc1:SampleTime":0,"Doc1:SampleDuration":1.0,
                 "Doc1:GPSDateTime":"2017:04:17 19:27:58.28313","Doc1:GPSLatitude":33.1253807,
                 "Doc1:GPSLongitude":-117.3310746,"Doc1:GPSAltitude":15.61,"Doc1:GPSSpeedX":3,
                 "Doc1:GPSSpeedY":-4,"Doc1:GPSTrack":331.53,
                 "Doc1:Copy1:GPSDateTime":"2017:04:17 19:27:57.52602","Doc1:Copy1:GPSLatitude":33.1253688,
                 "Doc1:Copy1:GPSLongitude":-117.3310668,
                 "Doc1:Copy2:GPSDateTime":"2017:04:17 19:27:57.77839","Doc1:Copy2:GPSLatitude":33.1253712,
                 "Doc1:Copy2:GPSLongitude":-117.3310685,
                 "Doc1:Copy3:GPSDateTime":"2017:04:17 19:27:58.03076","Doc1:Copy3:GPSLatitude":33.1253753,
                 "Doc1:Copy3:GPSLongitude":-117.3310713,
                 "Doc2:Copy1:SampleTime":1.0,"Doc2:Copy1:SampleDuration":1.0,
                 "Doc2:Copy4:GPSDateTime":"2017:04:17 19:27:58.5355","Doc2:Copy4:GPSLatitude":33.1253876,
                 "Doc2:Copy4:GPSLongitude":-117.3310789}])")
            << QStringList{"0 2017-04-17T19:27:57.526Z 33.1253688 -117.3310668    valid",
                           "250 2017-04-17T19:27:57.778Z 33.1253712 -117.3310685    valid",
                           "500 2017-04-17T19:27:58.030Z 33.1253753 -117.3310713    valid",
                           "750 2017-04-17T19:27:58.283Z 33.1253807 -117.3310746 15.61 5.000 331.53 valid",
                           "1000 2017-04-17T19:27:58.535Z 33.1253876 -117.3310789    valid"}
            << QStringList{};

        QTest::newRow("speed in mph, knots and km/h; dates with an offset")
            << QByteArray(R"([{"SourceFile":"s.mp4",
                 "Doc1:SampleTime":0,"Doc1:GPSLatitude":1,"Doc1:GPSLongitude":2,"Doc1:GPSSpeed":10,
                 "Doc1:GPSSpeedRef":"M","Doc1:GPSDateTime":"2020:01:02 03:04:05+02:00",
                 "Doc2:Copy1:SampleTime":1,"Doc2:Copy1:GPSLatitude":1,"Doc2:Copy1:GPSLongitude":2,
                 "Doc2:Copy1:GPSSpeed":10,"Doc2:Copy1:GPSSpeedRef":"N",
                 "Doc3:Copy2:SampleTime":2,"Doc3:Copy2:GPSLatitude":1,"Doc3:Copy2:GPSLongitude":2,
                 "Doc3:Copy2:GPSSpeed":10,"Doc3:Copy2:GPSSpeedRef":"K"}])")
            << QStringList{"0 2020-01-02T01:04:05.000Z 1.0000000 2.0000000  4.470  valid",
                           "1000  1.0000000 2.0000000  5.144  valid",
                           "2000  1.0000000 2.0000000  2.778  valid"}
            << QStringList{};

        // GoPro's GPS5: m/s with a 3-D speed beside, one date for the sample's positions.
        QTest::newRow("GPS5 records: m/s, one date per sample")
            << QByteArray(R"([{"SourceFile":"g.mp4",
                 "Doc1:SampleTime":0,"Doc1:SampleDuration":1,"Doc1:GPSDateTime":"2016:01:01 10:00:00.000",
                 "Doc1:Copy1:GPSLatitude":45,"Doc1:Copy1:GPSLongitude":7,"Doc1:Copy1:GPSAltitude":300,
                 "Doc1:Copy1:GPSSpeed":12.5,"Doc1:Copy1:GPSSpeed3D":12.6,
                 "Doc1:GPSLatitude":45.001,"Doc1:GPSLongitude":7.001,"Doc1:GPSAltitude":301,
                 "Doc1:GPSSpeed":13,"Doc1:GPSSpeed3D":13.1}])")
            << QStringList{"0 2016-01-01T10:00:00.000Z 45.0000000 7.0000000 300.00 12.500  valid",
                           "500  45.0010000 7.0010000 301.00 13.000  valid"}
            << QStringList{};

        // A camera whose records hold a date but no sample time: times from the dates.
        QTest::newRow("no sample times: times from the dates")
            << QByteArray(R"([{"SourceFile":"d.mp4",
                 "Doc1:GPSDateTime":"2019:11:30 12:01:56Z","Doc1:GPSLatitude":10,"Doc1:GPSLongitude":20,
                 "Doc2:Copy1:GPSDateTime":"2019:11:30 12:01:58.5Z","Doc2:Copy1:GPSLatitude":10.5,
                 "Doc2:Copy1:GPSLongitude":20.5}])")
            << QStringList{"0 2019-11-30T12:01:56.000Z 10.0000000 20.0000000    valid",
                           "2500 2019-11-30T12:01:58.500Z 10.5000000 20.5000000    valid"}
            << QStringList{};

        // Dates the tool made from the file's creation date are no GPS time.
        QTest::newRow("approximated dates: times only")
            << QByteArray(R"([{"SourceFile":"w.mp4",
                 "Doc1:Warning":"[minor] Approximating GPSDateTime as CreateDate + SampleTime",
                 "Doc1:GPSDateTime":"2014:11:14 07:34:24.000Z","Doc1:GPSLatitude":1,"Doc1:GPSLongitude":1,
                 "Doc2:Copy1:GPSDateTime":"2014:11:14 07:34:25.000Z","Doc2:Copy1:GPSLatitude":2,
                 "Doc2:Copy1:GPSLongitude":2}])")
            << QStringList{"0  1.0000000 1.0000000    valid", "1000  2.0000000 2.0000000    valid"}
            << QStringList{};

        QTest::newRow("no times at all: spread over the recording")
            << QByteArray(R"([{"SourceFile":"n.mp4","Main:Duration":9,
                 "Doc1:GPSLatitude":1,"Doc1:GPSLongitude":1,"Doc2:Copy1:GPSLatitude":2,
                 "Doc2:Copy1:GPSLongitude":2,"Doc3:Copy2:GPSLatitude":3,"Doc3:Copy2:GPSLongitude":3}])")
            << QStringList{"0  1.0000000 1.0000000    valid", "3000  2.0000000 2.0000000    valid",
                           "6000  3.0000000 3.0000000    valid"}
            << QStringList{};

        // The main document's location (where the file was made) is no track; zeros are a
        // receiver still searching; positions off the globe are left out.
        QTest::newRow("zeros, positions off the globe, the file's location")
            << QByteArray(R"([{"SourceFile":"z.mp4","Main:GPSLatitude":5,"Main:GPSLongitude":5,
                 "Main:GPSPosition":"5 5",
                 "Doc1:SampleTime":0,"Doc1:GPSLatitude":0,"Doc1:GPSLongitude":0,
                 "Doc2:Copy1:SampleTime":1,"Doc2:Copy1:GPSLatitude":91,"Doc2:Copy1:GPSLongitude":2,
                 "Doc3:Copy2:SampleTime":2,"Doc3:Copy2:GPSLatitude":"n/a","Doc3:Copy2:GPSLongitude":2,
                 "Doc4:Copy3:SampleTime":3,"Doc4:Copy3:GPSLatitude":-33.5,"Doc4:Copy3:GPSLongitude":-70.25}])")
            << QStringList{"0  0.0000000 0.0000000    not-valid", "3000  -33.5000000 -70.2500000    valid"}
            << QStringList{};

        // In g as the tool gives a camera's accelerometer; in m/s² for a motion track's
        // acceleration; binary blocks the tool does not decode are left.
        QTest::newRow("acceleration in g and in m/s²")
            << QByteArray(R"j([{"SourceFile":"a.mp4",
                 "Doc1:SampleTime":0,"Doc1:SampleDuration":0.1,"Doc1:Accelerometer":"0.01 -0.02 0.98",
                 "Doc2:Copy1:SampleTime":0.1,"Doc2:Copy1:SampleDuration":0.1,
                 "Doc2:Copy1:Acceleration":"0 9.80665 -19.6133",
                 "Doc3:Copy2:SampleTime":0.2,"Doc3:Copy2:Accelerometer":"(Binary data 10488 bytes)",
                 "Doc4:Copy3:SampleTime":0.3,"Doc4:Copy3:AccelerometerX":0.5,
                 "Doc4:Copy3:AccelerometerY":0.25,"Doc4:Copy3:AccelerometerZ":-1}])j")
            << QStringList{}
            << QStringList{"0 0.0100 -0.0200 0.9800", "100 0.0000 1.0000 -2.0000",
                           "300 0.5000 0.2500 -1.0000"};

        QTest::newRow("a file without telemetry")
            << QByteArray(R"([{"SourceFile":"v.mp4","Main:Duration":3}])") << QStringList{} << QStringList{};
    }
    void jsonToFixes() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, fixes);
        QFETCH(QStringList, acceleration);
        const TelemetryReadResult r = ExifToolTelemetryReader::fromJson(json);
        QCOMPARE(r.error, QString());
        QCOMPARE(describeAll(r.telemetry.fixes), fixes);
        QCOMPARE(describeAll(r.telemetry.acceleration), acceleration);
    }

    void damagedJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << QByteArray(R"([{"SourceFile":"a.mp4","Doc1:GPSLatitude":1,)");
        QTest::newRow("no list") << QByteArray(R"({"SourceFile":"a.mp4"})");
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("list of numbers") << QByteArray("[1,2]");
        QTest::newRow("a message") << QByteArray("Error: File not found - x.mp4\n");
    }
    void damagedJson() {
        QFETCH(QByteArray, json);
        const TelemetryReadResult r = ExifToolTelemetryReader::fromJson(json);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(r.telemetry.empty());
    }

    // Values of the wrong kind, huge times and documents without positions give no
    // fixes that were not in the file and no crash.
    void strangeValues() {
        const TelemetryReadResult r = ExifToolTelemetryReader::fromJson(R"([{"SourceFile":"x",
            "Doc1:SampleTime":1e300,"Doc1:GPSLatitude":[1,2],"Doc1:GPSLongitude":{"a":1},
            "Doc2:Copy1:SampleTime":-5,"Doc2:Copy1:GPSLatitude":1,"Doc2:Copy1:GPSLongitude":1,
            "Doc3:Copy2:SampleTime":1e300,"Doc3:Copy2:GPSLatitude":2,"Doc3:Copy2:GPSLongitude":2,
            "Doc4-2:Copy3:SampleTime":"x","Doc4-2:Copy3:GPSDateTime":"2014:13:45 99:00:00",
            "Doc99999999999:GPSLatitude":1,"Doc:Copy:GPSLatitude":3}])");
        QCOMPARE(r.error, QString());
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(2));
        QCOMPARE(r.telemetry.fixes[0].time_ms, 0u);
        QCOMPARE(r.telemetry.fixes[1].time_ms, std::numeric_limits<std::uint32_t>::max());
    }

    // A library of plain video files never starts the tool.
    void aPlainVideoIsNotClaimed() {
        const QString path = m_dir.write(QStringLiteral("plain.mp4"), plainVideo());
        // A program that exists: only the file decides.
        QVERIFY(!claimedBy(ExifToolTelemetryReader(QStringLiteral("/bin/false")), path));
        PositionedFile bytes;
        QVERIFY(bytes.open(path));
        QVERIFY(!ExifToolTelemetryReader::hasUnexplainedBoxes(Mp4Movie::read(bytes)));
        const TelemetryResult t = TelemetryReaderRegistry::standard().read(path);
        QCOMPARE(t.status, TelemetryStatus::NoTelemetry);
        QCOMPARE(t.telemetry.format_name, QString());
    }

    void unknownMetadataIsClaimed_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("an unknown metadata track") << QStringLiteral("track");
        QTest::newRow("a subtitle track") << QStringLiteral("subtitle");
        QTest::newRow("a camera's top-level box") << QStringLiteral("box");
    }
    void unknownMetadataIsClaimed() {
        QFETCH(QString, kind);
        RecordingOptions options = plainVideo();
        if (kind == QLatin1String("box")) {
            options.camera_boxes = [](std::uint64_t) {
                Mp4BoxWriter w;
                w.beginBox("GPS ");
                w.zeros(64);
                w.endBox();
                return CameraBoxes{w.data(), {}};
            };
        } else {
            MetadataTrackOptions track;
            track.sample_entry = sampleEntry(kind == QLatin1String("track") ? "abcd" : "tx3g");
            track.handler = kind == QLatin1String("track") ? "meta" : "sbtl";
            track.media_header =
                kind == QLatin1String("track") ? MediaHeaderBox::Null : MediaHeaderBox::Subtitle;
            track.samples = {{0, QByteArray("unknown")}, {1000, QByteArray("samples")}};
            options.metadata_tracks.push_back(track);
        }
        const QString path = m_dir.write(QStringLiteral("unknown-%1.mp4").arg(kind), options);
        QVERIFY(claimedBy(ExifToolTelemetryReader(QStringLiteral("/bin/false")), path));
        // Bytes in memory have no file for the tool.
        const QByteArray bytes = test::readWholeFile(path);
        QVERIFY(!bytes.isEmpty());
        MemoryByteSource memory(test::byteSpan(bytes));
        TelemetryFile in_memory(memory);
        QVERIFY(!ExifToolTelemetryReader(QStringLiteral("/bin/false")).claims(in_memory));

        if (ExifToolTelemetryReader::installedProgram().isEmpty())
            QSKIP("exiftool is not installed");
        QVERIFY(claimedBy(ExifToolTelemetryReader(), path));
        // The tool finds nothing it knows in these samples.
        const TelemetryResult t = TelemetryReaderRegistry::standard().read(path);
        QCOMPARE(t.status, TelemetryStatus::NoTelemetry);
    }

    // The fallback is listed where the tool is installed, and never among the native readers.
    void theRegistriesNameTheFallback() {
        QVERIFY(!TelemetryReaderRegistry::nativeOnly().names().contains(ExifToolTelemetryReader::kName));
        QCOMPARE(TelemetryReaderRegistry::standard().names().contains(ExifToolTelemetryReader::kName),
                 !ExifToolTelemetryReader::installedProgram().isEmpty());
        QCOMPARE(TelemetryReaderRegistry::standard().names().last(),
                 ExifToolTelemetryReader::installedProgram().isEmpty() ? RecorderTelemetryReader::kName
                                                                       : ExifToolTelemetryReader::kName);
    }

    // The recorder's own track is read by its reader; the tool is not asked.
    void theRecordersTrackStaysWithItsReader() {
        RecordingOptions options = plainVideo();
        options.sensor_track = SensorTrack::Present;
        options.sensor_samples = {{0, SensorSampleEncoder::gSensor(127, 0, 255)}};
        const QString path = m_dir.write(QStringLiteral("recorder.mp4"), options);
        const TelemetryResult t = TelemetryReaderRegistry::standard().read(path);
        QCOMPARE(t.status, TelemetryStatus::Read);
        QCOMPARE(t.telemetry.format_name, RecorderTelemetryReader::kName);
    }

    void theToolsOutputIsRead() {
        const QString path = m_dir.write(QStringLiteral("for-script.mp4"), plainVideo());
        // The path handed over is absolute and last.
        const QString program = script(QStringLiteral("fake-exiftool"), R"(
for last; do :; done
case "$last" in /*) ;; *) exit 3 ;; esac
cat <<'EOF'
[{"SourceFile":"x","Doc1:SampleTime":0.5,"Doc1:GPSLatitude":47.5,"Doc1:GPSLongitude":8.25,"Doc1:GPSSpeed":90}]
EOF)");
        PositionedFile bytes;
        QVERIFY(bytes.open(path));
        TelemetryFile file(bytes, path);
        const TelemetryReadResult r = ExifToolTelemetryReader(program).read(file);
        QCOMPARE(r.error, QString());
        QCOMPARE(describeAll(r.telemetry.fixes), QStringList{"500  47.5000000 8.2500000  25.000  valid"});
    }

    void aToolThatHangsOrFloodsIsStopped_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("hangs") << QByteArray("exec sleep 30") << QStringLiteral("ExifTool took too long");
        QTest::newRow("writes without end")
            << QByteArray("exec yes") << QStringLiteral("ExifTool wrote more than");
        QTest::newRow("writes too much and ends")
            << QByteArray("head -c 3000000 /dev/zero") << QStringLiteral("ExifTool wrote more than");
        QTest::newRow("is killed") << QByteArray("kill -9 $$")
                                   << QStringLiteral("ExifTool stopped unexpectedly");
        QTest::newRow("writes no JSON") << QByteArray("echo nothing") << QStringLiteral("ExifTool's output");
    }
    void aToolThatHangsOrFloodsIsStopped() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        const QString path = m_dir.write(QStringLiteral("for-limits.mp4"), plainVideo());
        const QString program = script(
            QStringLiteral("tool-%1").arg(
                QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))),
            body);
        PositionedFile bytes;
        QVERIFY(bytes.open(path));
        TelemetryFile file(bytes, path);
        QElapsedTimer timer;
        timer.start();
        const TelemetryReadResult r =
            ExifToolTelemetryReader(program, std::chrono::milliseconds(1500), 2 * 1024 * 1024).read(file);
        QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
        QVERIFY(r.telemetry.empty());
        QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
    }

    // A GoPro-style 'gpmd' track the recording writer wrote: four positions a second in
    // m/s, one date per sample, read by the tool while no native reader claims it.
    void aGpmdTrackThroughTheTool() {
        if (ExifToolTelemetryReader::installedProgram().isEmpty())
            QSKIP("exiftool is not installed");
        RecordingOptions options = plainVideo();
        options.video_tracks.clear();
        MetadataTrackOptions gpmd;
        gpmd.sample_entry = sampleEntry("gpmd");
        gpmd.media_header = MediaHeaderBox::Generic;
        for (int s = 0; s < 3; ++s)
            gpmd.samples.push_back({std::uint32_t(s) * 1000, gpmfSecond(s, 4)});
        options.metadata_tracks.push_back(gpmd);
        options.duration_ms = 3000;
        const QString path = m_dir.write(QStringLiteral("gpmd.mp4"), options);
        TelemetryReaderRegistry::Readers readers;
        readers.fallback = std::make_unique<ExifToolTelemetryReader>();
        const TelemetryResult t = TelemetryReaderRegistry(std::move(readers)).read(path);
        QCOMPARE(t.status, TelemetryStatus::Read);
        const QStringList fixes = describeAll(t.telemetry.fixes);
        QCOMPARE(fixes.size(), 12);
        QCOMPARE(fixes[0],
                 QStringLiteral("0 2024-05-01T10:00:00.000Z 47.3769000 8.5417000 420.50 13.890  valid"));
        QCOMPARE(fixes[1], QStringLiteral("250  47.3769250 8.5417000 420.50 13.890  valid"));
        QCOMPARE(fixes[3], QStringLiteral("750  47.3769750 8.5417000 420.50 13.890  valid"));
        QCOMPARE(fixes[4],
                 QStringLiteral("1000 2024-05-01T10:00:01.000Z 47.3770000 8.5417000 420.50 13.890  valid"));
        QCOMPARE(fixes[11], QStringLiteral("2750  47.3771750 8.5417000 420.50 13.890  valid"));
    }

    // The drone's GoPro file through the fallback alone: every position its GPMF holds.
    void aGoProFileThroughTheFallbackAlone() {
        const QString path = realFile("gopro_karma.mp4");
        if (path.isEmpty())
            QSKIP("the real camera files are not on this machine");
        if (ExifToolTelemetryReader::installedProgram().isEmpty())
            QSKIP("exiftool is not installed");
        TelemetryReaderRegistry::Readers readers;
        readers.fallback = std::make_unique<ExifToolTelemetryReader>();
        const TelemetryReaderRegistry fallback_only(std::move(readers));
        const TelemetryResult t = fallback_only.read(path);
        QCOMPARE(t.status, TelemetryStatus::Read);
        QCOMPARE(t.telemetry.format_name, ExifToolTelemetryReader::kName);
        const auto& fixes = t.telemetry.fixes;
        QCOMPARE(fixes.size(), std::size_t(47));
        QCOMPARE(
            describe(fixes.front()),
            QStringLiteral("0 2017-04-17T19:27:57.526Z 33.1253688 -117.3310668 15.71 1.156 331.56 valid"));
        for (std::size_t i = 1; i < fixes.size(); ++i) {
            QVERIFY(fixes[i].time_ms > fixes[i - 1].time_ms);
            QVERIFY(*fixes[i].utc_ms > *fixes[i - 1].utc_ms);
            QVERIFY(qAbs(fixes[i].latitude_deg - 33.1254) < 0.01);
            QVERIFY(qAbs(fixes[i].longitude_deg + 117.331) < 0.01);
        }
        QVERIFY(fixes.back().time_ms < 12100);
        // The tool reads only metadata; the reader itself read the box outline alone.
        QVERIFY(t.bytes_read < t.file_size / 100);
    }

    void aTopLevelGpsBoxThroughTheFallback() {
        const QString path = realFile("70mai_NO20191130-120156-000121.MP4");
        if (path.isEmpty())
            QSKIP("the real camera files are not on this machine");
        if (ExifToolTelemetryReader::installedProgram().isEmpty())
            QSKIP("exiftool is not installed");
        const TelemetryResult t = TelemetryReaderRegistry::standard().read(path);
        if (t.telemetry.format_name != ExifToolTelemetryReader::kName)
            QSKIP("a native reader reads this file");
        QCOMPARE(t.telemetry.fixes.size(), std::size_t(61));
        QCOMPARE(describe(t.telemetry.fixes.front()),
                 QStringLiteral("0  52.1905833 20.7894833  29.258  valid"));
        QCOMPARE(t.telemetry.fixes.back().time_ms, 60000u);
    }
};

QTEST_GUILESS_MAIN(TestExifToolTelemetry)
#include "tst_exiftool_telemetry.moc"
