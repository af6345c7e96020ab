// Thinkware's text-track lines: their RMC sentences to fixes, damaged lines, the same
// bytes through ExifTool.

#include "DashcamLayoutFixtures.h"
#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/TextTrackTelemetryReader.h"
#include "core/telemetry/readers/ThinkwareTelemetryReader.h"

#include <QTest>

using namespace trevano;

namespace {

using Samples = std::vector<QByteArray>;

struct ExpectedFix {
    std::uint32_t time_ms = 0;
    FixValidity validity = FixValidity::Valid;
    double latitude_deg = 0;
    double longitude_deg = 0;
    std::optional<qint64> utc_ms;
    double speed_knots = 0;
    double course_deg = 0;
};
using Fixes = std::vector<ExpectedFix>;

QByteArray rmc(int second, const QByteArray& latitude = "4529.87489",
               const QByteArray& longitude = "07337.01215", const QByteArray& status = "A") {
    return "GNRMC,1613" + QByteArray::number(second).rightJustified(2, '0') + ".00," + status + "," +
           latitude + ",N," + longitude + ",W,6.225,35.34,310819,,,A";
}

} // namespace

Q_DECLARE_METATYPE(Samples)
Q_DECLARE_METATYPE(Fixes)

class TestThinkwareTelemetry : public QObject {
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

    void linesBecomeFixes_data() {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<Fixes>("fixes");
        const double lat = 45 + 29.87489 / 60;
        const double lon = -(73 + 37.01215 / 60);
        const qint64 utc = test::utcMs(2019, 8, 31, 16, 13, 13);
        QTest::newRow("a line a second")
            << Samples{test::thinkwareSample(rmc(13)),
                       test::thinkwareSample(rmc(14, "4529.88000", "07337.02000"))}
            << Fixes{
                   {0, FixValidity::Valid, lat, lon, utc, 6.225, 35.34},
                   {1000, FixValidity::Valid, 45 + 29.88 / 60, -(73 + 37.02 / 60), utc + 1000, 6.225, 35.34}};
        QTest::newRow("a receiver without a fix ('V')")
            << Samples{test::thinkwareSample(rmc(13, "", "", "V")), test::thinkwareSample(rmc(14))}
            << Fixes{{0, FixValidity::NotValid},
                     {1000, FixValidity::Valid, lat, lon, utc + 1000, 6.225, 35.34}};
        QTest::newRow("a line with only the G-sensor field")
            << Samples{test::be16(26) + "gsensori,4,512,-67,-12,100", test::thinkwareSample(rmc(14))}
            << Fixes{{1000, FixValidity::Valid, lat, lon, utc + 1000, 6.225, 35.34}};
    }
    void linesBecomeFixes() {
        QFETCH(Samples, samples);
        QFETCH(Fixes, fixes);
        const TelemetryResult r =
            TelemetryReaderRegistry::nativeOnly().read(write(QStringLiteral("thinkware.mp4"), samples));
        QCOMPARE(r.telemetry.format_name, ThinkwareTelemetryReader::kName);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QVERIFY(!r.telemetry.defect);
        QVERIFY(r.telemetry.acceleration.empty());
        QCOMPARE(r.telemetry.fixes.size(), fixes.size());
        for (std::size_t i = 0; i < fixes.size(); ++i) {
            const GpsFix& got = r.telemetry.fixes[i];
            const ExpectedFix& e = fixes[i];
            QCOMPARE(got.time_ms, e.time_ms);
            QCOMPARE(got.validity, e.validity);
            if (e.validity == FixValidity::NotValid)
                continue;
            QVERIFY(qAbs(got.latitude_deg - e.latitude_deg) < 1e-12);
            QVERIFY(qAbs(got.longitude_deg - e.longitude_deg) < 1e-12);
            QCOMPARE(got.utc_ms, e.utc_ms);
            QVERIFY(qAbs(*got.speed_mps - e.speed_knots * 1852 / 3600) < 1e-12);
            QCOMPARE(got.course_deg, std::optional<double>(e.course_deg));
        }
    }

    void theSentenceIsFoundInTheLine_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("sentence");
        QTest::newRow("between the G-sensor and car fields")
            << QByteArray("gsensori,1,2,3;GPRMC,1,A*00\r\n;CAR,0") << QByteArray("$GPRMC,1,A*00");
        QTest::newRow("at the start, no checksum")
            << QByteArray("GNRMC,1,A;CAR,0") << QByteArray("$GNRMC,1,A");
        QTest::newRow("with its dollar")
            << QByteArray("gsensori,1;$GNRMC,2,A*12") << QByteArray("$GNRMC,2,A*12");
        QTest::newRow("RMC inside another field is not one") << QByteArray("CAR,xxRMC,1") << QByteArray();
        QTest::newRow("none") << QByteArray("gsensori,1,2,3") << QByteArray();
    }
    void theSentenceIsFoundInTheLine() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, sentence);
        QCOMPARE(ThinkwareTelemetryReader::rmcSentence(text).value_or(QByteArray()), sentence);
    }

    // A sentence whose checksum is wrong is named; the others stay.
    void aDamagedSentenceIsNamed() {
        QByteArray bad = test::thinkwareSample(rmc(14));
        bad.replace(bad.indexOf("4529"), 4, "4530");
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(
            write(QStringLiteral("damaged.mp4"),
                  {test::thinkwareSample(rmc(13)), bad, test::thinkwareSample(rmc(15))}));
        QCOMPARE(r.telemetry.format_name, ThinkwareTelemetryReader::kName);
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(2));
        QCOMPARE(r.telemetry.fixes[1].time_ms, 2000u);
        QVERIFY(r.telemetry.defect);
        QCOMPARE(r.telemetry.defect->fixes_before, std::size_t(1));
        QVERIFY2(r.telemetry.defect->message.contains(QLatin1String("sample 2")),
                 qPrintable(r.telemetry.defect->message));
    }

    // NMEA text without the camera's mark stays with the text-track reader.
    void plainNmeaIsNotClaimed() {
        const QByteArray text = test::nmea(rmc(13)) + "\r\n";
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(
            write(QStringLiteral("nmea.mp4"), {test::be16(quint16(text.size())) + text}));
        QCOMPARE(r.telemetry.format_name, TextTrackTelemetryReader::kName);
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(1));
    }

    // The same bytes through ExifTool: the same times, places, dates, speeds and courses.
    void exifToolReadsTheSame() {
        if (ExifToolTelemetryReader::installedProgram().isEmpty())
            QSKIP("exiftool is not installed");
        Samples samples;
        for (int s = 0; s < 6; ++s)
            samples.push_back(test::thinkwareSample(rmc(10 + s, "45" + QByteArray::number(10 + s) + ".87489",
                                                        "073" + QByteArray::number(20 + s) + ".01215")));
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
            QCOMPARE(t.utc_ms, n.utc_ms);
            QVERIFY(qAbs(*t.speed_mps - *n.speed_mps) < 1e-4);
            QCOMPARE(t.course_deg, n.course_deg);
        }
    }

    void damagedFilesStayBounded() {
        Samples samples;
        for (int s = 0; s < 20; ++s)
            samples.push_back(test::thinkwareSample(rmc(10 + s)));
        const QByteArray original = test::readWholeFile(write(QStringLiteral("random.mp4"), samples));
        QVERIFY(!original.isEmpty());
        const test::DamagedReads reads =
            test::readDamagedCopies(original, 20261218, ThinkwareTelemetryReader::kName, {20, 0});
        QVERIFY2(reads.broken.isEmpty(), qPrintable(reads.broken));
        QVERIFY(reads.claimed > 1000);
    }
};

QTEST_GUILESS_MAIN(TestThinkwareTelemetry)
#include "tst_thinkware_telemetry.moc"
