// GoPro GPMF payloads in a 'gpmd' track: positions, accelerometer samples, the camera's
// name, and damaged payloads.

#include "RealFiles.h"
#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/sensor/PositionedFile.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/GoProGpmfTelemetryReader.h"
#include "core/telemetry/readers/GpmfPayloadDecoder.h"

#include <QTest>

#include <cmath>
#include <optional>

using namespace trevano;
using test::utcMs;

namespace {

// GPMF as the camera writes it: big-endian key, type, structure size, repeat, then the
// data padded to four bytes.
QByteArray record(const char* key, char type, int struct_bytes, int repeat, const QByteArray& data) {
    return test::gpmfRecord(key, type, struct_bytes, repeat, data);
}

// A container: the camera uses a structure size of 1 and the byte count as repeat.
QByteArray nest(const char* key, const QByteArray& children) {
    return record(key, '\0', 1, int(children.size()), children);
}

template <typename T> QByteArray bigEndian(std::initializer_list<T> values) {
    QByteArray out;
    for (const T v : values)
        out += test::bigEndian(v);
    return out;
}

QByteArray int32s(std::initializer_list<qint32> values) {
    return bigEndian<qint32>(values);
}
QByteArray int16s(std::initializer_list<qint16> values) {
    return bigEndian<qint16>(values);
}

QByteArray text(const char* key, const QByteArray& value) {
    return record(key, 'c', 1, int(value.size()), value);
}

QByteArray gps5(std::initializer_list<qint32> values) {
    return record("GPS5", 'l', 20, int(values.size() / 5), int32s(values));
}

QByteArray gps5Scale() {
    return record("SCAL", 'l', 4, 5, int32s({10000000, 10000000, 1000, 1000, 100}));
}

QByteArray gpsFix(qint32 fix) {
    return record("GPSF", 'L', 4, 1, int32s({fix}));
}

// The positions of a GPS5 stream in a camera device.
QByteArray gps5Payload(std::initializer_list<qint32> values, qint32 fix = 3, const QByteArray& utc = {}) {
    QByteArray stream = text("STNM", "GPS (Lat., Long., Alt., 2D speed, 3D speed)") + gpsFix(fix);
    if (!utc.isEmpty())
        stream += record("GPSU", 'U', 16, 1, utc);
    stream += gps5Scale() + gps5(values);
    return nest("DEVC",
                record("DVID", 'L', 4, 1, int32s({1})) + text("DVNM", "HERO5 Black") + nest("STRM", stream));
}

struct ExpectedFix {
    std::uint32_t time_ms = 0;
    double latitude_deg = 0;
    double longitude_deg = 0;
    std::optional<double> altitude_m;
    std::optional<double> speed_mps;
    FixValidity validity = FixValidity::Valid;
    std::optional<qint64> utc_ms;
    std::optional<double> course_deg;
};

using Payloads = QList<QByteArray>;
using ExpectedFixes = QList<ExpectedFix>;

} // namespace

Q_DECLARE_METATYPE(ExpectedFix)

class TestGpmfTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

    // A file whose 'gpmd' track holds the payloads, one a second.
    QString write(const Payloads& payloads) {
        MetadataTrackOptions track;
        track.sample_entry = test::sampleEntry("gpmd");
        track.media_header = MediaHeaderBox::Generic;
        for (qsizetype i = 0; i < payloads.size(); ++i)
            track.samples.push_back({std::uint32_t(i * 1000), payloads[i]});
        track.last_sample_duration_ms = 1000;
        return m_dir.write(QStringLiteral("gopro.mp4"), test::withMetadataTrack(track));
    }

    static void compareFixes(const std::vector<GpsFix>& fixes, const ExpectedFixes& expected) {
        QCOMPARE(int(fixes.size()), int(expected.size()));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const GpsFix& f = fixes[std::size_t(i)];
            const ExpectedFix& e = expected[i];
            QCOMPARE(f.time_ms, e.time_ms);
            QCOMPARE(f.validity, e.validity);
            QVERIFY2(std::abs(f.latitude_deg - e.latitude_deg) < 1e-9,
                     qPrintable(QString::number(f.latitude_deg, 'f', 9)));
            QVERIFY2(std::abs(f.longitude_deg - e.longitude_deg) < 1e-9,
                     qPrintable(QString::number(f.longitude_deg, 'f', 9)));
            QCOMPARE(f.altitude_m.has_value(), e.altitude_m.has_value());
            if (e.altitude_m)
                QVERIFY(std::abs(*f.altitude_m - *e.altitude_m) < 1e-9);
            QCOMPARE(f.speed_mps.has_value(), e.speed_mps.has_value());
            if (e.speed_mps)
                QVERIFY2(std::abs(*f.speed_mps - *e.speed_mps) < 1e-9,
                         qPrintable(QString::number(*f.speed_mps)));
            QCOMPARE(f.course_deg.has_value(), e.course_deg.has_value());
            if (e.course_deg)
                QVERIFY(std::abs(*f.course_deg - *e.course_deg) < 1e-9);
            QCOMPARE(f.utc_ms, e.utc_ms);
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    void positionsAreRead_data() {
        QTest::addColumn<Payloads>("payloads");
        QTest::addColumn<ExpectedFixes>("expected");
        QTest::addColumn<QString>("camera");

        const qint64 utc = utcMs(2017, 4, 17, 19, 27, 57, 500);
        QTest::newRow("GPS5, a divisor per element, GPSU for the payload's first position")
            << Payloads{gps5Payload({331253688, -1173310668, 15711, 2500, 260, //
                                     331253712, -1173310685, 15643, 3000, 310},
                                    3, "170417192757.500")}
            << ExpectedFixes{{0, 33.1253688, -117.3310668, 15.711, 2.5, FixValidity::Valid, utc},
                             {500, 33.1253712, -117.3310685, 15.643, 3.0, FixValidity::Valid, utc + 500}}
            << QStringLiteral("HERO5 Black");

        QTest::newRow("GPS5, one divisor for every element")
            << Payloads{nest("DEVC", nest("STRM", record("SCAL", 's', 2, 1, int16s({1000})) +
                                                      gps5({51500, -120, 80000, 12000, 12100})))}
            << ExpectedFixes{{0, 51.5, -0.12, 80.0, 12.0}} << QString();

        QTest::newRow("GPSF 0: no position") << Payloads{gps5Payload({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0)}
                                             << ExpectedFixes{{0, 0, 0, 0.0, 0.0, FixValidity::NotValid},
                                                              {500, 0, 0, 0.0, 0.0, FixValidity::NotValid}}
                                             << QStringLiteral("HERO5 Black");

        QTest::newRow("GPSF 2 after the positions still applies to them")
            << Payloads{nest("DEVC",
                             nest("STRM", gps5Scale() + gps5({100000000, 200000000, 0, 0, 0}) + gpsFix(2)))}
            << ExpectedFixes{{0, 10.0, 20.0, 0.0, 0.0}} << QString();

        QTest::newRow("GPSF 1 after the positions")
            << Payloads{nest("DEVC",
                             nest("STRM", gps5Scale() + gps5({100000000, 200000000, 0, 0, 0}) + gpsFix(1)))}
            << ExpectedFixes{{0, 10.0, 20.0, 0.0, 0.0, FixValidity::NotValid}} << QString();

        // Days since 2000 and seconds since midnight per position; a fix per position.
        const QByteArray gps9Type = text("TYPE", "lllllllSS");
        const QByteArray gps9Scale =
            record("SCAL", 'l', 4, 9, int32s({10000000, 10000000, 1000, 1000, 100, 1, 1000, 100, 1}));
        const auto gps9Sample = [](qint32 lat, qint32 lon, qint32 alt, qint32 speed, qint32 days, qint32 ms,
                                   qint16 dop, qint16 fix) {
            return int32s({lat, lon, alt, speed, speed, days, ms}) + int16s({dop, fix});
        };
        // 2023-03-01 is day 8460 since 2000-01-01.
        QTest::newRow("GPS9: a time and a fix per position")
            << Payloads{nest("DEVC",
                             text("DVNM", "HERO11 Black") +
                                 nest("STRM", gps9Type + gps9Scale +
                                                  record("GPS9", '?', 32, 2,
                                                         gps9Sample(-338567000, 1512153000, 58000, 1250, 8460,
                                                                    45296789, 150, 3) +
                                                             gps9Sample(-338567100, 1512153100, 58100, 1300,
                                                                        8460, 45296889, 150, 0))))}
            << ExpectedFixes{{0, -33.8567, 151.2153, 58.0, 1.25, FixValidity::Valid,
                              utcMs(2023, 3, 1, 12, 34, 56, 789)},
                             {500, -33.85671, 151.21531, 58.1, 1.3, FixValidity::NotValid,
                              utcMs(2023, 3, 1, 12, 34, 56, 889)}}
            << QStringLiteral("HERO11 Black");

        // Unknown keys, text of odd lengths, a complex structure of unknown TYPE, a
        // container of an unknown kind and a stream nested one level deeper.
        const QByteArray noise = text("ZZZZ", "hello") + record("QQQQ", 'B', 1, 3, "\1\2\3") +
                                 text("TYPE", "Lf") + record("CUST", '?', 8, 2, QByteArray(16, '\x7f')) +
                                 nest("XTRA", record("GPS5", 'c', 1, 3, "abc"));
        QTest::newRow("nested containers, unknown keys skipped")
            << Payloads{nest("DEVC", text("DVNM", "Camera") + noise +
                                         nest("STRM", nest("STRM", gps5Scale() + gps5({10000000, 20000000,
                                                                                       3000, 4000, 500}))) +
                                         noise)}
            << ExpectedFixes{{0, 1.0, 2.0, 3.0, 4.0}} << QStringLiteral("Camera");

        QTest::newRow("payloads one after the other, positions spread over each")
            << Payloads{gps5Payload({10000000, 10000000, 0, 0, 0, 20000000, 20000000, 0, 0, 0, 30000000,
                                     30000000, 0, 0, 0}),
                        gps5Payload({40000000, 40000000, 0, 0, 0})}
            << ExpectedFixes{{0, 1, 1, 0.0, 0.0},
                             {333, 2, 2, 0.0, 0.0},
                             {666, 3, 3, 0.0, 0.0},
                             {1000, 4, 4, 0.0, 0.0}}
            << QStringLiteral("HERO5 Black");

        // A drone carrying a camera without a receiver: its fused position, and its clock
        // paired with UTC in a stream written after it.
        const QByteArray position =
            nest("STRM", text("STNM", "Position") + text("TYPE", "LllllsssS") +
                             record("SCAL", 'l', 4, 9,
                                    int32s({1000, 10000000, 10000000, 1000, 1000, 100, 100, 100, 100})) +
                             record("GLPI", '?', 28, 2,
                                    int32s({146071, 331253688, -1173310668, 15711, 2003}) +
                                        int16s({300, 400, -8}) + bigEndian<quint16>({33156}) +
                                        int32s({146321, 331253712, -1173310685, 15643, 2003}) +
                                        int16s({0, 0, 0}) + bigEndian<quint16>({65535})));
        const QByteArray clock =
            nest("STRM",
                 text("STNM", "System Time") + text("TYPE", "JJ") +
                     record("SCAL", 'l', 4, 2, int32s({1000000, 1000})) +
                     record("SYST", '?', 16, 1, bigEndian<quint64>({146544283, Q_UINT64_C(1492457278000)})));
        const qint64 drone_utc = Q_INT64_C(1492457278000) - 146544 + 146071; // 0.283 ms rounds away
        QTest::newRow("a drone's position, UTC from its clock")
            << Payloads{nest("DEVC", text("DVNM", "Camera")) +
                        nest("DEVC", text("DVNM", "GoPro Karma v1.0") + position + clock)}
            << ExpectedFixes{{0, 33.1253688, -117.3310668, 15.711, 5.0, FixValidity::Valid, drone_utc,
                              331.56},
                             {500, 33.1253712, -117.3310685, 15.643, 0.0, FixValidity::Valid,
                              drone_utc + 250}}
            << QStringLiteral("Camera, GoPro Karma v1.0");

        QTest::newRow("the camera's own receiver before the drone's position")
            << Payloads{gps5Payload({10000000, 20000000, 0, 0, 0}) + nest("DEVC", position)}
            << ExpectedFixes{{0, 1, 2, 0.0, 0.0}} << QStringLiteral("HERO5 Black");

        QTest::newRow("no positions")
            << Payloads{nest("DEVC", text("DVNM", "Camera"))} << ExpectedFixes{} << QStringLiteral("Camera");
    }
    void positionsAreRead() {
        QFETCH(Payloads, payloads);
        QFETCH(ExpectedFixes, expected);
        QFETCH(QString, camera);
        const QString path = write(payloads);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.format_name, GoProGpmfTelemetryReader::kName);
        QCOMPARE(r.status, expected.isEmpty() ? TelemetryStatus::NoTelemetry : TelemetryStatus::Read);
        compareFixes(r.telemetry.fixes, expected);
        QCOMPARE(r.telemetry.camera, camera);
        QVERIFY(!r.telemetry.defect);
        QVERIFY(r.bytes_read <= r.file_size);
    }

    // Stored axes in the camera's order, converted from m/s² to g per camera axis.
    void accelerationFollowsTheCamerasAxes_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<QByteArray>("orin");
        QTest::addColumn<double>("x_g");
        QTest::addColumn<double>("y_g");
        QTest::addColumn<double>("z_g");
        // Stored: 1, 2, 3 (m/s² x 100).
        constexpr double g = AccelerationSample::kMetresPerSecondSquaredPerG;
        QTest::newRow("HERO5: Z, X, Y")
            << QByteArray("Camera") << QByteArray() << 0.02 / g << 0.03 / g << 0.01 / g;
        QTest::newRow("HERO6 and later: Y, -X, Z")
            << QByteArray("HERO9 Black") << QByteArray() << -0.02 / g << 0.01 / g << 0.03 / g;
        QTest::newRow("Fusion: -Y, X, Z")
            << QByteArray("FUSION") << QByteArray() << 0.02 / g << -0.01 / g << 0.03 / g;
        QTest::newRow("the stream's ORIN first")
            << QByteArray("HERO9 Black") << QByteArray("XyZ") << 0.01 / g << -0.02 / g << 0.03 / g;
        QTest::newRow("an ORIN that does not read")
            << QByteArray("Camera") << QByteArray("XXZ") << 0.02 / g << 0.03 / g << 0.01 / g;
    }
    void accelerationFollowsTheCamerasAxes() {
        QFETCH(QByteArray, device);
        QFETCH(QByteArray, orin);
        QFETCH(double, x_g);
        QFETCH(double, y_g);
        QFETCH(double, z_g);
        QByteArray stream = text("STNM", "Accelerometer") + text("SIUN", "m/s\xb2");
        if (!orin.isEmpty())
            stream += record("ORIN", 'c', 1, int(orin.size()), orin);
        stream += record("SCAL", 's', 2, 1, int16s({100})) +
                  record("ACCL", 's', 6, 4, int16s({1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
        const QByteArray payload = nest("DEVC", text("DVNM", device) + nest("STRM", stream));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(write({payload, payload}));
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.acceleration.size(), std::size_t(8));
        for (std::size_t i = 0; i < 8; ++i) {
            const AccelerationSample& a = r.telemetry.acceleration[i];
            QCOMPARE(a.time_ms, std::uint32_t(i / 4 * 1000 + i % 4 * 250));
            QVERIFY2(std::abs(a.x_g - x_g) < 1e-12 && std::abs(a.y_g - y_g) < 1e-12 &&
                         std::abs(a.z_g - z_g) < 1e-12,
                     qPrintable(QStringLiteral("%1 %2 %3").arg(a.x_g).arg(a.y_g).arg(a.z_g)));
        }
        QVERIFY(r.telemetry.fixes.empty());
    }

    // A record longer than what holds it ends its container: what came before stays.
    void damagedPayloadsKeepWhatCameBefore_data() {
        QTest::addColumn<Payloads>("payloads");
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("fixes_before_defect");

        const QByteArray good = gps5Payload({10000000, 20000000, 0, 0, 0, 10000000, 20000000, 0, 0, 0});
        QByteArray longer_record = gps5Payload({30000000, 40000000, 0, 0, 0});
        // The GPS5 record's repeat (its last eight bytes' header) claims 100 positions.
        longer_record[longer_record.size() - 20 - 2] = 0;
        longer_record[longer_record.size() - 20 - 1] = 100;
        QTest::newRow("a record's length beyond its payload") << Payloads{good, longer_record} << 2 << 2;

        QByteArray longer_container = good;
        longer_container[6] = char(0x7F); // DEVC's repeat
        QTest::newRow("a container's length beyond its payload")
            << Payloads{good, longer_container, good} << 4 << 2;

        QTest::newRow("the largest record a header can claim")
            << Payloads{good, record("GPS5", 'l', 255, 0xFFFF, int32s({1, 2, 3})).left(20), good} << 4 << 2;

        QTest::newRow("a payload cut inside its positions")
            << Payloads{good, good.left(good.size() - 6)} << 2 << 2;
    }
    void damagedPayloadsKeepWhatCameBefore() {
        QFETCH(Payloads, payloads);
        QFETCH(int, fixes);
        QFETCH(int, fixes_before_defect);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(write(payloads));
        QCOMPARE(r.telemetry.format_name, GoProGpmfTelemetryReader::kName);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(int(r.telemetry.fixes.size()), fixes);
        QVERIFY(r.telemetry.defect);
        QCOMPARE(int(r.telemetry.defect->fixes_before), fixes_before_defect);
        QVERIFY(r.telemetry.defect->message.contains(QLatin1String("reaches past its end")));
        QCOMPARE(r.telemetry.fixes.front().latitude_deg, 1.0);
    }

    // Every prefix of a payload: no crash, only positions that were whole, each as written.
    void everyCutOfAPayloadReadsItsWholePositions() {
        const QByteArray first_device =
            gps5Payload({10000000, 20000000, 0, 0, 0, 11000000, 21000000, 0, 0, 0}, 3, "170417192757.500");
        const qsizetype first_device_bytes = first_device.size();
        const QByteArray payload =
            first_device +
            nest("DEVC", nest("STRM", record("SCAL", 's', 2, 1, int16s({100})) +
                                          record("ACCL", 's', 6, 3, int16s({1, 2, 3, 4, 5, 6, 7, 8, 9}))));
        for (qsizetype cut = 0; cut <= payload.size(); ++cut) {
            GpmfPayloadDecoder decoder;
            decoder.decode(QByteArrayView(payload).first(cut), 0, 1000);
            const Telemetry t = decoder.takeTelemetry();
            QVERIFY(t.fixes.empty() || t.fixes.size() == 2);
            QVERIFY(t.acceleration.empty() || t.acceleration.size() == 3);
            for (const GpsFix& fix : t.fixes)
                QVERIFY(fix.latitude_deg == 1.0 || fix.latitude_deg == 1.1);
            QCOMPARE(t.defect.has_value(), cut != 0 && cut != first_device_bytes && cut != payload.size());
        }
    }

    void deepNestingIsNotFollowed() {
        QByteArray payload = gps5Scale() + gps5({10000000, 20000000, 0, 0, 0});
        for (int i = 0; i < 40; ++i)
            payload = nest("STRM", payload);
        GpmfPayloadDecoder decoder;
        decoder.decode(payload, 0, 1000);
        QVERIFY(decoder.takeTelemetry().fixes.empty());
        payload = gps5Scale() + gps5({10000000, 20000000, 0, 0, 0});
        for (int i = 0; i < GpmfPayloadDecoder::kMaxNesting - 1; ++i)
            payload = nest("STRM", payload);
        decoder.decode(payload, 0, 1000);
        QCOMPARE(decoder.takeTelemetry().fixes.size(), std::size_t(1));
    }

    // A GoPro carried by a Karma drone: the camera has no receiver, the drone writes its
    // position four times a second (three in the third second, none in the last 66 ms).
    void aRealGoProFile() {
        const QString path = realFile("gopro_karma.mp4");
        if (path.isEmpty())
            QSKIP("the real camera files are not on this machine");
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.format_name, GoProGpmfTelemetryReader::kName);
        QCOMPARE(r.telemetry.camera, QStringLiteral("Camera, GoPro Karma v1.0"));
        QVERIFY(!r.telemetry.defect);
        const auto& fixes = r.telemetry.fixes;
        QCOMPARE(fixes.size(), std::size_t(47));
        QVERIFY(std::abs(fixes[0].latitude_deg - 33.1253688) < 1e-7);
        QVERIFY(std::abs(fixes[0].longitude_deg + 117.3310668) < 1e-7);
        QVERIFY(std::abs(*fixes[0].altitude_m - 15.711) < 1e-9);
        QCOMPARE(fixes[0].time_ms, 0u);
        // ExifTool's GPS Date Time for it: 2017:04:17 19:27:57.52602.
        QVERIFY(std::abs(*fixes[0].utc_ms - utcMs(2017, 4, 17, 19, 27, 57, 526)) <= 1);
        QVERIFY(std::abs(fixes[46].latitude_deg - 33.1260123) < 1e-7);
        for (std::size_t i = 0; i < fixes.size(); ++i) {
            QVERIFY(fixes[i].isValid());
            QVERIFY(std::abs(fixes[i].latitude_deg - 33.1254) < 0.001);
            QVERIFY(std::abs(fixes[i].longitude_deg + 117.331) < 0.001);
            if (i > 0)
                QVERIFY(fixes[i].time_ms > fixes[i - 1].time_ms);
        }
        // The camera's accelerometer: 196 to 200 samples a second, 14 in the last 66 ms.
        const auto& acceleration = r.telemetry.acceleration;
        QCOMPARE(acceleration.size(), std::size_t(2397));
        // Hanging level under the drone: about 1 g along the camera's Z axis.
        QVERIFY(std::abs(acceleration[0].z_g -
                         4246 / 418.0 / AccelerationSample::kMetresPerSecondSquaredPerG) < 1e-12);
        QVERIFY(std::abs(acceleration[0].x_g -
                         -356 / 418.0 / AccelerationSample::kMetresPerSecondSquaredPerG) < 1e-12);
        QVERIFY(acceleration.back().time_ms < 12079);
        // Only the boxes and the telemetry payloads were read.
        QVERIFY(r.bytes_read < r.file_size / 20);
    }
};

QTEST_GUILESS_MAIN(TestGpmfTelemetry)
#include "tst_gpmf_telemetry.moc"
