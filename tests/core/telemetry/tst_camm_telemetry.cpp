// Camera Motion Metadata in a 'camm' track: positions, full GPS records, acceleration,
// the packet types stepped over, and damaged samples.

#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/CammTelemetryReader.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

using namespace trevano;
using test::littleEndian;
using test::utcMs;

namespace {

QByteArray packet(quint16 type, const QByteArray& fields) {
    return littleEndian<quint16>(0) + littleEndian<quint16>(type) + fields;
}

QByteArray floats(float a, float b, float c) {
    return littleEndian(a) + littleEndian(b) + littleEndian(c);
}

QByteArray position(double latitude_deg, double longitude_deg, double altitude_m) {
    return packet(5, littleEndian(latitude_deg) + littleEndian(longitude_deg) + littleEndian(altitude_m));
}

QByteArray gps(double gps_s, qint32 fix_type, double latitude_deg, double longitude_deg, float altitude_m,
               float east_mps, float north_mps) {
    return packet(6, littleEndian(gps_s) + littleEndian(fix_type) + littleEndian(latitude_deg) +
                         littleEndian(longitude_deg) + littleEndian(altitude_m) + littleEndian(2.5f) +
                         littleEndian(4.0f) + littleEndian(east_mps) + littleEndian(north_mps) +
                         littleEndian(0.25f) + littleEndian(0.5f));
}

QByteArray acceleration(float x, float y, float z) {
    return packet(3, floats(x, y, z));
}

// Every type the reader steps over, one of each.
QByteArray otherPackets() {
    return packet(0, floats(0.1f, 0.2f, 0.3f)) +
           packet(1, littleEndian<qint32>(1000) + littleEndian<qint32>(20)) + packet(2, floats(1, 2, 3)) +
           packet(4, floats(4, 5, 6)) + packet(7, floats(7, 8, 9));
}

// GPS time of a UTC moment after 2017-01-01, when GPS time runs 18 s ahead.
double gpsSeconds(qint64 utc_ms) {
    return double(utc_ms) / 1000.0 - 315964800.0 + 18.0;
}

struct ExpectedFix {
    std::uint32_t time_ms = 0;
    double latitude_deg = 0;
    double longitude_deg = 0;
    std::optional<double> altitude_m;
    FixValidity validity = FixValidity::Valid;
    std::optional<qint64> utc_ms;
    std::optional<double> speed_mps;
    std::optional<double> course_deg;
};

struct ExpectedAcceleration {
    std::uint32_t time_ms = 0;
    double x_g = 0;
    double y_g = 0;
    double z_g = 0;
};

// One sample a tenth of a second.
using Samples = QList<QByteArray>;
using ExpectedFixes = QList<ExpectedFix>;
using ExpectedAccelerations = QList<ExpectedAcceleration>;

} // namespace

Q_DECLARE_METATYPE(ExpectedFix)
Q_DECLARE_METATYPE(ExpectedAcceleration)

class TestCammTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

    QString write(const Samples& samples, std::uint32_t per_chunk = 1) {
        MetadataTrackOptions track;
        track.sample_entry = test::sampleEntry("camm");
        track.media_header = MediaHeaderBox::Null;
        for (qsizetype i = 0; i < samples.size(); ++i)
            track.samples.push_back({std::uint32_t(i * 100), samples[i]});
        track.last_sample_duration_ms = 100;
        track.samples_per_chunk = per_chunk;
        return m_dir.write(QStringLiteral("camm.mp4"), test::withMetadataTrack(track));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    void packetsAreRead_data() {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<ExpectedFixes>("fixes");
        QTest::addColumn<ExpectedAccelerations>("acceleration");

        QTest::newRow("positions (type 5)")
            << Samples{position(48.8584, 2.2945, 35.5), position(48.8585, 2.2946, 36.0)}
            << ExpectedFixes{{0, 48.8584, 2.2945, 35.5}, {100, 48.8585, 2.2946, 36.0}}
            << ExpectedAccelerations{};

        const qint64 utc = utcMs(2024, 6, 1, 8, 30, 15, 250);
        // East 3 m/s and north 4 m/s: 5 m/s towards 36.87°.
        QTest::newRow("full GPS records (type 6): UTC, speed and course")
            << Samples{gps(gpsSeconds(utc), 3, -33.8567, 151.2153, 58.25f, 3, 4),
                       gps(gpsSeconds(utc + 100), 2, -33.8568, 151.2152, 58.5f, -4, 0)}
            << ExpectedFixes{{0, -33.8567, 151.2153, 58.25, FixValidity::Valid, utc, 5.0,
                              std::atan2(3.0, 4.0) * 180 / std::numbers::pi},
                             {100, -33.8568, 151.2152, 58.5, FixValidity::Valid, utc + 100, 4.0, 270.0}}
            << ExpectedAccelerations{};

        QTest::newRow("fix type 0: no position, a time, no course when still")
            << Samples{gps(gpsSeconds(utc), 0, 0, 0, 0, 0, 0)}
            << ExpectedFixes{{0, 0, 0, 0.0, FixValidity::NotValid, utc, 0.0}} << ExpectedAccelerations{};

        constexpr double g = AccelerationSample::kMetresPerSecondSquaredPerG;
        QTest::newRow("acceleration (type 3) in g")
            << Samples{acceleration(0, float(g), 0), acceleration(1, -2, 9.5f)} << ExpectedFixes{}
            << ExpectedAccelerations{{0, 0, float(g) / g, 0}, {100, 1 / g, -2 / g, 9.5 / g}};

        QTest::newRow("the other known types stepped over")
            << Samples{otherPackets() + position(1, 2, 3) + otherPackets() + acceleration(0, 0, 1),
                       otherPackets()}
            << ExpectedFixes{{0, 1, 2, 3.0}} << ExpectedAccelerations{{0, 0, 0, 1 / g}};

        QTest::newRow("an unknown type ends its sample")
            << Samples{position(1, 2, 3) + packet(8, floats(1, 2, 3)) + position(4, 5, 6), position(7, 8, 9)}
            << ExpectedFixes{{0, 1, 2, 3.0}, {100, 7, 8, 9.0}} << ExpectedAccelerations{};

        QTest::newRow("a position out of range")
            << Samples{position(91, 2, 3), position(std::nan(""), 2, 3)}
            << ExpectedFixes{{0, 91, 2, 3.0, FixValidity::NotValid},
                             {100, std::nan(""), 2, 3.0, FixValidity::NotValid}}
            << ExpectedAccelerations{};
    }
    void packetsAreRead() {
        QFETCH(Samples, samples);
        QFETCH(ExpectedFixes, fixes);
        QFETCH(ExpectedAccelerations, acceleration);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(write(samples, 3));
        QCOMPARE(r.telemetry.format_name, CammTelemetryReader::kName);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QVERIFY(!r.telemetry.defect);
        QCOMPARE(int(r.telemetry.fixes.size()), int(fixes.size()));
        for (qsizetype i = 0; i < fixes.size(); ++i) {
            const GpsFix& f = r.telemetry.fixes[std::size_t(i)];
            const ExpectedFix& e = fixes[i];
            QCOMPARE(f.time_ms, e.time_ms);
            QCOMPARE(f.validity, e.validity);
            if (e.validity == FixValidity::Valid) {
                QCOMPARE(f.latitude_deg, e.latitude_deg);
                QCOMPARE(f.longitude_deg, e.longitude_deg);
            }
            QCOMPARE(f.altitude_m, e.altitude_m);
            QCOMPARE(f.utc_ms, e.utc_ms);
            QCOMPARE(f.speed_mps.has_value(), e.speed_mps.has_value());
            if (e.speed_mps)
                QVERIFY(std::abs(*f.speed_mps - *e.speed_mps) < 1e-6);
            QCOMPARE(f.course_deg.has_value(), e.course_deg.has_value());
            if (e.course_deg)
                QVERIFY2(std::abs(*f.course_deg - *e.course_deg) < 1e-6,
                         qPrintable(QString::number(*f.course_deg)));
        }
        QCOMPARE(int(r.telemetry.acceleration.size()), int(acceleration.size()));
        for (qsizetype i = 0; i < acceleration.size(); ++i) {
            const AccelerationSample& a = r.telemetry.acceleration[std::size_t(i)];
            const ExpectedAcceleration& e = acceleration[i];
            QCOMPARE(a.time_ms, e.time_ms);
            QVERIFY(std::abs(a.x_g - e.x_g) < 1e-7 && std::abs(a.y_g - e.y_g) < 1e-7 &&
                    std::abs(a.z_g - e.z_g) < 1e-7);
        }
    }

    void gpsTimeBecomesUtc_data() {
        QTest::addColumn<double>("gps_s");
        QTest::addColumn<qint64>("utc_ms");
        QTest::newRow("the GPS epoch") << 0.0 << utcMs(1980, 1, 6, 0, 0, 0, 0);
        QTest::newRow("before the first leap second") << 46828799.0 << utcMs(1981, 6, 30, 23, 59, 59, 0);
        QTest::newRow("after the first leap second") << 46828801.0 << utcMs(1981, 7, 1, 0, 0, 0, 0);
        QTest::newRow("the last second of 2016")
            << double(1483228799 - 315964800 + 17) << utcMs(2016, 12, 31, 23, 59, 59, 0);
        QTest::newRow("the first second of 2017")
            << double(1483228800 - 315964800 + 18) << utcMs(2017, 1, 1, 0, 0, 0, 0);
        QTest::newRow("2024, with a fraction")
            << double(1717230615 - 315964800 + 18) + 0.25 << utcMs(2024, 6, 1, 8, 30, 15, 250);
    }
    void gpsTimeBecomesUtc() {
        QFETCH(double, gps_s);
        QFETCH(qint64, utc_ms);
        QCOMPARE(CammTelemetryReader::utcMsFromGpsSeconds(gps_s), utc_ms);
    }

    // A packet cut short ends its sample and the reading keeps what came before.
    void damagedSamplesKeepWhatCameBefore_data() {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("fixes_before_defect");
        const QByteArray full = gps(1e9, 3, 10, 20, 30, 0, 1);
        QTest::newRow("a full GPS record cut short")
            << Samples{position(1, 2, 3), position(1, 2, 3) + full.left(full.size() - 1), position(1, 2, 3)}
            << 3 << 2;
        QTest::newRow("a position cut after its header")
            << Samples{position(1, 2, 3), packet(5, {}), position(1, 2, 3)} << 2 << 1;
        QTest::newRow("acceleration cut short")
            << Samples{acceleration(1, 2, 3).left(10), position(1, 2, 3)} << 1 << 0;
    }
    void damagedSamplesKeepWhatCameBefore() {
        QFETCH(Samples, samples);
        QFETCH(int, fixes);
        QFETCH(int, fixes_before_defect);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(write(samples));
        QCOMPARE(r.telemetry.format_name, CammTelemetryReader::kName);
        QCOMPARE(int(r.telemetry.fixes.size()), fixes);
        QVERIFY(r.telemetry.defect);
        QCOMPARE(int(r.telemetry.defect->fixes_before), fixes_before_defect);
        QVERIFY(r.telemetry.defect->message.contains(QLatin1String("cut short")));
        for (const GpsFix& fix : r.telemetry.fixes)
            QCOMPARE(fix.latitude_deg, 1.0);
    }

    // Every prefix of a sample: no crash, only whole packets.
    void everyCutOfASampleReadsItsWholePackets() {
        const QByteArray sample =
            position(1, 2, 3) + otherPackets() + gps(1e9, 3, 4, 5, 6, 1, 1) + acceleration(1, 2, 3);
        for (qsizetype cut = 0; cut <= sample.size(); ++cut) {
            Telemetry t;
            CammTelemetryReader::decodeSample(QByteArrayView(sample).first(cut), 0, t);
            QVERIFY(t.fixes.size() <= 2);
            QVERIFY(t.acceleration.size() <= 1);
            if (!t.fixes.empty())
                QCOMPARE(t.fixes[0].latitude_deg, 1.0);
            if (t.fixes.size() == 2)
                QCOMPARE(t.fixes[1].latitude_deg, 4.0);
        }
    }

    void otherMetadataIsNotClaimed() {
        MetadataTrackOptions track;
        track.sample_entry = test::sampleEntry("mett");
        track.samples = {{0, position(1, 2, 3)}};
        const QString path = m_dir.write(QStringLiteral("mett.mp4"), test::withMetadataTrack(track));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QVERIFY(r.telemetry.format_name != CammTelemetryReader::kName);
        QVERIFY(!r.telemetry.hasGps());
    }
};

QTEST_GUILESS_MAIN(TestCammTelemetry)
#include "tst_camm_telemetry.moc"
