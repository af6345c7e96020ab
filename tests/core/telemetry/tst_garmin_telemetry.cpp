// Garmin's binary records in a text track: samples to fixes, damaged samples, the same
// bytes through ExifTool.

#include "DashcamLayoutFixtures.h"
#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/GarminTelemetryReader.h"

#include <QTest>

using namespace trevano;
using test::GarminSizeWord;

namespace {

using Samples = std::vector<QByteArray>;

struct ExpectedFix {
    std::uint32_t time_ms = 0;
    FixValidity validity = FixValidity::Valid;
    double latitude_deg = 0;
    double longitude_deg = 0;
    double speed_mph = 0;
};
using Fixes = std::vector<ExpectedFix>;

// Degrees as the record holds them: whole semicircles.
double held(double degrees) {
    return double(std::llround(degrees / 180.0 * 2147483648.0)) * 180.0 / 2147483648.0;
}

} // namespace

Q_DECLARE_METATYPE(Samples)
Q_DECLARE_METATYPE(Fixes)

class TestGarminTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

    QString write(const QString& name, const Samples& samples) {
        return m_dir.write(name, test::withMetadataTrack(test::textTrack(samples)));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    void samplesBecomeFixes_data() {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<Fixes>("fixes");
        QTest::newRow("a record a second")
            << Samples{test::garminSample(47.6284, -122.165, 30), test::garminSample(47.6290, -122.166, 31)}
            << Fixes{{0, FixValidity::Valid, held(47.6284), held(-122.165), 30},
                     {1000, FixValidity::Valid, held(47.6290), held(-122.166), 31}};
        QTest::newRow("a size word before the record")
            << Samples{test::garminSample(-33.8667, 151.2, 45, GarminSizeWord::Present)}
            << Fixes{{0, FixValidity::Valid, held(-33.8667), held(151.2), 45}};
        QByteArray bare = test::garminSample(1.5, 2.5, 3).mid(2);
        QTest::newRow("a record without the text length")
            << Samples{bare} << Fixes{{0, FixValidity::Valid, held(1.5), held(2.5), 3}};
        QTest::newRow("the date line and the south pole")
            << Samples{test::garminSample(-90, -180, 0)} << Fixes{{0, FixValidity::Valid, -90, -180, 0}};
        QTest::newRow("zeros while the receiver searches")
            << Samples{test::garminSample(0, 0, 0), test::garminSample(10, 20, 5)}
            << Fixes{{0, FixValidity::NotValid}, {1000, FixValidity::Valid, held(10), held(20), 5}};
        QTest::newRow("a title sample among the records")
            << Samples{test::be16(7) + "Chapter", test::garminSample(10, 20, 5)}
            << Fixes{{1000, FixValidity::Valid, held(10), held(20), 5}};
    }
    void samplesBecomeFixes() {
        QFETCH(Samples, samples);
        QFETCH(Fixes, fixes);
        const TelemetryResult r =
            TelemetryReaderRegistry::nativeOnly().read(write(QStringLiteral("garmin.mp4"), samples));
        QCOMPARE(r.telemetry.format_name, GarminTelemetryReader::kName);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QVERIFY(!r.telemetry.defect);
        QVERIFY(r.telemetry.acceleration.empty());
        QCOMPARE(r.telemetry.fixes.size(), fixes.size());
        for (std::size_t i = 0; i < fixes.size(); ++i) {
            const GpsFix& got = r.telemetry.fixes[i];
            const ExpectedFix& e = fixes[i];
            QCOMPARE(got.time_ms, e.time_ms);
            QCOMPARE(got.validity, e.validity);
            QVERIFY(!got.utc_ms && !got.course_deg && !got.altitude_m);
            if (e.validity == FixValidity::NotValid) {
                QVERIFY(!got.speed_mps);
                continue;
            }
            QCOMPARE(got.latitude_deg, e.latitude_deg);
            QCOMPARE(got.longitude_deg, e.longitude_deg);
            QVERIFY(qAbs(*got.speed_mps - e.speed_mph * 0.44704) < 1e-12);
        }
    }

    void damagedSamplesAreNamed_data() {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QString>("defect");
        QTest::newRow("a record cut short") << test::be16(10) + QByteArray("PNDM\0\0\0\0\0\x10", 10)
                                            << QStringLiteral("sample 2 is cut short");
        QByteArray off = test::garminSample(10, 20, 5);
        off.replace(2 + 12, 4, test::bigEndian<qint32>(0x7fffffff)); // latitude near 180
        QTest::newRow("a latitude past the pole") << off << QStringLiteral("sample 2 lies off the globe");
    }
    void damagedSamplesAreNamed() {
        QFETCH(QByteArray, bad);
        QFETCH(QString, defect);
        const Samples samples{test::garminSample(10, 20, 5), bad, test::garminSample(11, 21, 6)};
        const TelemetryResult r =
            TelemetryReaderRegistry::nativeOnly().read(write(QStringLiteral("damaged.mp4"), samples));
        QCOMPARE(r.telemetry.format_name, GarminTelemetryReader::kName);
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(2));
        QCOMPARE(r.telemetry.fixes[1].time_ms, 2000u);
        QVERIFY(r.telemetry.defect);
        QCOMPARE(r.telemetry.defect->fixes_before, std::size_t(1));
        QVERIFY2(r.telemetry.defect->message.contains(defect), qPrintable(r.telemetry.defect->message));
    }

    void otherTracksAreNotClaimed_data() {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("subtitles") << Samples{test::be16(5) + "Hello", test::be16(5) + "World"}
                                   << QByteArray("text");
        QTest::newRow("the mark past the size word's place")
            << Samples{test::be16(12) + QByteArray("\0\0\0\0\0PNDM\0\0\0", 12)} << QByteArray("text");
        QTest::newRow("records in a track that is no text track")
            << Samples{test::garminSample(10, 20, 5)} << QByteArray("abcd");
    }
    void otherTracksAreNotClaimed() {
        QFETCH(Samples, samples);
        QFETCH(QByteArray, entry);
        MetadataTrackOptions track = test::textTrack(samples);
        if (entry != "text") {
            track.sample_entry = test::sampleEntry(entry.constData());
            track.handler = "meta";
            track.media_header = MediaHeaderBox::Null;
        }
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(
            m_dir.write(QStringLiteral("other.mp4"), test::withMetadataTrack(track)));
        QVERIFY(r.telemetry.format_name != GarminTelemetryReader::kName);
        QVERIFY(!r.telemetry.hasGps());
    }

    // The same bytes through ExifTool: the same times, places and speeds. (The tool dates
    // the fixes from the file's creation time, which is no GPS time: not compared.)
    void exifToolReadsTheSame() {
        if (ExifToolTelemetryReader::installedProgram().isEmpty())
            QSKIP("exiftool is not installed");
        Samples samples;
        for (int s = 0; s < 6; ++s)
            samples.push_back(test::garminSample(
                (s % 2 ? -1 : 1) * (47.6284 + s * 0.001), (s % 3 ? 1 : -1) * (122.165 + s * 0.002),
                quint16(20 + 5 * s), s % 2 ? GarminSizeWord::Present : GarminSizeWord::Absent));
        const QString path = write(QStringLiteral("crosscheck.mp4"), samples);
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
            // The tool's km/h, from miles per hour to four places.
            QVERIFY(qAbs(*t.speed_mps - *n.speed_mps) < 1e-4);
        }
    }

    void damagedFilesStayBounded() {
        Samples samples;
        for (int s = 0; s < 20; ++s)
            samples.push_back(test::garminSample(47 + s * 0.001, -122, quint16(s)));
        const QByteArray original = test::readWholeFile(write(QStringLiteral("random.mp4"), samples));
        QVERIFY(!original.isEmpty());
        const test::DamagedReads reads =
            test::readDamagedCopies(original, 20261217, GarminTelemetryReader::kName, {20, 0});
        QVERIFY2(reads.broken.isEmpty(), qPrintable(reads.broken));
        QVERIFY(reads.claimed > 1000);
    }
};

QTEST_GUILESS_MAIN(TestGarminTelemetry)
#include "tst_garmin_telemetry.moc"
