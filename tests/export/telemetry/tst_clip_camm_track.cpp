// A clip's telemetry as Camera Motion Metadata for other programs: the packets made from
// fixes and readings, and whole clips, fast and exact, read back by our CAMM reader and by
// ExifTool, the recorder's data track still first.

#include "DataTrackSamples.h"
#include "RecordingFixtures.h"
#include "TelemetryFixtures.h"

#include "export/ClipCammTrack.h"
#include "export/ClipExporter.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/sensor/PositionedFile.h"
#include "core/sensor/SensorTrackReader.h"
#include "core/telemetry/TelemetryFile.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/CammTelemetryReader.h"
#include "core/telemetry/readers/ExifToolTelemetryReader.h"
#include "core/telemetry/readers/RecorderTelemetryReader.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace trevano;

namespace {

const QDateTime kStart(QDate(2026, 5, 4), QTime(9, 30, 0));

// What our CAMM reader reads from a file, whatever else the file holds.
Telemetry cammReading(const QString& path) {
    PositionedFile bytes;
    if (!bytes.open(path))
        return {};
    TelemetryFile file(bytes, path);
    const CammTelemetryReader camm;
    if (!camm.claims(file))
        return {};
    return camm.read(file).telemetry;
}

// What ExifTool reads from a file (its -ee -n output through our fallback reader).
Telemetry exifToolReading(const QString& path) {
    PositionedFile bytes;
    if (!bytes.open(path))
        return {};
    TelemetryFile file(bytes, path);
    return ExifToolTelemetryReader().read(file).telemetry;
}

// Where a fix's course reads back from: the direction of its velocity, which needs one.
bool sameFix(const GpsFix& got, const GpsFix& expected, QString* why) {
    const auto fail = [why](const QString& what) {
        *why = what;
        return false;
    };
    if (got.time_ms != expected.time_ms)
        return fail(QStringLiteral("time %1, expected %2").arg(got.time_ms).arg(expected.time_ms));
    if (got.validity != expected.validity)
        return fail(QStringLiteral("validity at %1").arg(expected.time_ms));
    if (got.utc_ms != expected.utc_ms)
        return fail(QStringLiteral("UTC at %1").arg(expected.time_ms));
    if (!expected.isValid())
        return true;
    if (got.latitude_deg != expected.latitude_deg || got.longitude_deg != expected.longitude_deg)
        return fail(QStringLiteral("place at %1").arg(expected.time_ms));
    if (got.altitude_m.value_or(0) != expected.altitude_m.value_or(0))
        return fail(QStringLiteral("height at %1").arg(expected.time_ms));
    const double speed_mps = expected.speed_mps.value_or(0);
    if (!got.speed_mps || std::abs(*got.speed_mps - speed_mps) > 1e-5 * std::max(1.0, speed_mps))
        return fail(QStringLiteral("speed at %1").arg(expected.time_ms));
    if (speed_mps > 0 && expected.course_deg) {
        const double difference =
            std::remainder(got.course_deg.value_or(-1000) - *expected.course_deg, 360.0);
        if (std::abs(difference) > 1e-3)
            return fail(QStringLiteral("course at %1").arg(expected.time_ms));
    }
    return true;
}

bool sameSample(const AccelerationSample& got, const AccelerationSample& expected) {
    return got.time_ms == expected.time_ms && std::abs(got.x_g - expected.x_g) < 1e-6 &&
           std::abs(got.y_g - expected.y_g) < 1e-6 && std::abs(got.z_g - expected.z_g) < 1e-6;
}

// The source's telemetry over [from_ms, to_ms), its times from from_ms.
Telemetry rangeOf(const Telemetry& source, std::uint32_t from_ms, std::uint32_t to_ms) {
    Telemetry range;
    for (GpsFix fix : source.fixes)
        if (fix.time_ms >= from_ms && fix.time_ms < to_ms) {
            fix.time_ms -= from_ms;
            range.fixes.push_back(fix);
        }
    for (AccelerationSample sample : source.acceleration)
        if (sample.time_ms >= from_ms && sample.time_ms < to_ms) {
            sample.time_ms -= from_ms;
            range.acceleration.push_back(sample);
        }
    return range;
}

struct ProbedStream {
    QString type;
    QString tag;
};

// What ffprobe says of each stream, and whether it said anything went wrong.
QList<ProbedStream> probe(const QString& path, QString* complaints) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_type,codec_tag_string"), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), path});
    p.waitForFinished(60000);
    *complaints = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (p.exitCode() != 0)
        *complaints += QStringLiteral(" (exit %1)").arg(p.exitCode());
    QList<ProbedStream> streams;
    for (const QByteArray& line : p.readAllStandardOutput().trimmed().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() == 2)
            streams << ProbedStream{QString::fromLatin1(fields[0]), QString::fromLatin1(fields[1])};
    }
    return streams;
}

GpsFix fixAt(std::uint32_t time_ms, std::optional<qint64> utc_ms, FixValidity validity = FixValidity::Valid) {
    GpsFix fix;
    fix.time_ms = time_ms;
    fix.utc_ms = utc_ms;
    fix.validity = validity;
    if (validity == FixValidity::Valid) {
        fix.latitude_deg = 52.1905833 + time_ms * 1e-7;
        fix.longitude_deg = -20.7894833;
        fix.speed_mps = 12.5;
        fix.course_deg = 271.5;
    }
    return fix;
}

} // namespace

Q_DECLARE_METATYPE(trevano::Telemetry)
Q_DECLARE_METATYPE(trevano::ClipQuality)

class TestClipCammTrack : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_front; // 8 s with the recorder's data track: a fix a second, G-sensor readings between
    Telemetry m_source;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
        const QString card = m_dir.filePath(QStringLiteral("card"));
        QVERIFY(QDir().mkpath(card));
        const RecordingFiles files = test::writeSmallRecording(card, QStringLiteral("rec"), kStart, 8);
        QVERIFY2(files.ok(), qPrintable(files.error));
        m_front = files.front_path;
        const TelemetryResult source = TelemetryReaderRegistry::nativeOnly().read(m_front);
        QCOMPARE(source.telemetry.format_name, RecorderTelemetryReader::kName);
        m_source = source.telemetry;
        QVERIFY(m_source.fixes.size() >= 7);
        QVERIFY(m_source.acceleration.size() >= 20);
    }

    // Fixes and readings become packets our reader reads back as they were, at their
    // exact times; what it cannot say is left as the format writes it.
    void packetsReadBack_data() {
        QTest::addColumn<Telemetry>("telemetry");
        QTest::addColumn<Telemetry>("expected");
        QTest::addColumn<std::vector<std::uint32_t>>("sample_times");
        const qint64 utc = test::utcMs(2024, 6, 1, 8, 30, 15, 250);
        Telemetry t;
        t.fixes = {fixAt(0, utc), fixAt(1000, utc + 1000)};
        t.fixes[1].altitude_m = 112.5;
        t.acceleration = {{0, 0.1, -0.2, 1.0}, {500, 0, 0, 0.98}, {1000, -1.5, 2, 0}};
        QTest::newRow("fixes with UTC time, a height, readings between")
            << t << t << std::vector<std::uint32_t>{0, 500, 1000};

        Telemetry late;
        late.fixes = {fixAt(340, utc)};
        late.acceleration = {{340, 0, 0, 1}, {700, 0, 1, 0}};
        QTest::newRow("the first moment after the start: an empty sample at 0")
            << late << late << std::vector<std::uint32_t>{0, 340, 700};

        Telemetry without_time;
        without_time.fixes = {fixAt(0, {}), fixAt(1000, {}, FixValidity::NotValid),
                              fixAt(2000, utc, FixValidity::NotValid)};
        without_time.fixes[0].altitude_m = -3;
        Telemetry positions = without_time;
        positions.fixes.erase(positions.fixes.begin() + 1); // not valid, no time: nothing to say
        // A position alone carries no speed: it reads back without one.
        positions.fixes[0].speed_mps.reset();
        positions.fixes[0].course_deg.reset();
        QTest::newRow("fixes without a time, not valid ones")
            << without_time << positions << std::vector<std::uint32_t>{0, 2000};

        Telemetry beyond;
        beyond.fixes = {fixAt(0, utc), fixAt(5000, utc + 5000)};
        beyond.acceleration = {{4999, 1, 1, 1}, {5000, 2, 2, 2}};
        Telemetry kept;
        kept.fixes = {beyond.fixes[0]};
        kept.acceleration = {beyond.acceleration[0]};
        QTest::newRow("nothing at or past the clip's end")
            << beyond << kept << std::vector<std::uint32_t>{0, 4999};
    }
    void packetsReadBack() {
        QFETCH(Telemetry, telemetry);
        QFETCH(Telemetry, expected);
        QFETCH(std::vector<std::uint32_t>, sample_times);
        const std::vector<SensorSample> samples = ClipCammTrack::samples(telemetry, 5000);
        std::vector<std::uint32_t> times;
        Telemetry back;
        for (const SensorSample& s : samples) {
            times.push_back(s.time_ms);
            CammTelemetryReader::decodeSample(s.bytes, s.time_ms, back);
        }
        QCOMPARE(times, sample_times);
        QVERIFY(!back.defect);
        QCOMPARE(back.fixes.size(), expected.fixes.size());
        for (std::size_t i = 0; i < expected.fixes.size(); ++i) {
            QString why;
            if (!expected.fixes[i].utc_ms) {
                QVERIFY(!back.fixes[i].speed_mps);
                QCOMPARE(back.fixes[i].latitude_deg, expected.fixes[i].latitude_deg);
                QCOMPARE(back.fixes[i].altitude_m, expected.fixes[i].altitude_m);
                continue;
            }
            QVERIFY2(sameFix(back.fixes[i], expected.fixes[i], &why), qPrintable(why));
        }
        QCOMPARE(back.acceleration.size(), expected.acceleration.size());
        for (std::size_t i = 0; i < expected.acceleration.size(); ++i)
            QVERIFY(sameSample(back.acceleration[i], expected.acceleration[i]));
    }

    // GPS time runs ahead of UTC by the leap seconds: the writer's conversion is the
    // reader's, reversed, on both sides of one.
    void gpsTimeRoundTrips_data() {
        QTest::addColumn<qint64>("utc_ms");
        QTest::newRow("2016, before the last leap second") << test::utcMs(2016, 12, 31, 23, 59, 59, 500);
        QTest::newRow("2017, after it") << test::utcMs(2017, 1, 1, 0, 0, 0, 0);
        QTest::newRow("1985") << test::utcMs(1985, 3, 1, 12, 0, 0, 1);
        QTest::newRow("2026, with ms") << test::utcMs(2026, 5, 4, 9, 30, 0, 999);
    }
    void gpsTimeRoundTrips() {
        QFETCH(qint64, utc_ms);
        QCOMPARE(CammTelemetryReader::utcMsFromGpsSeconds(CammTelemetryReader::gpsSecondsFromUtcMs(utc_ms)),
                 utc_ms);
    }

    // A clip, fast (from the keyframe before the start mark) or exact (from the mark):
    // its motion track holds the source's fixes and readings of the range, at their times
    // from the clip's start; the recorder's data track comes first and its reader reads
    // the clip; ffprobe reads the file; ExifTool lists the fixes.
    void clipsCarryTheMotionTrack_data() {
        QTest::addColumn<ClipQuality>("quality");
        QTest::addColumn<std::uint32_t>("clip_start_ms");
        QTest::newRow("fast") << ClipQuality::Fast << 2000u;
        QTest::newRow("exact") << ClipQuality::Exact << 2340u;
    }
    void clipsCarryTheMotionTrack() {
        QFETCH(ClipQuality, quality);
        QFETCH(std::uint32_t, clip_start_ms);
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        ClipRequest request;
        request.views = {{QStringLiteral("front"), {{m_front, 8000}}}};
        request.quality = quality;
        request.layout = ClipLayout::EachView;
        request.from_ms = 2340;
        request.to_ms = 6500;
        request.output_path = QDir(folder).filePath(QStringLiteral("clip.mp4"));
        ClipCancelFlag cancel{false};
        const ClipExportResult result = ClipExporter::exportClip(request, {}, cancel);
        QVERIFY2(result.status == ClipExportStatus::Written, qPrintable(result.error));
        const QString clip = result.written_files.first();
        QVERIFY2(clip.endsWith(QLatin1String(".mp4")), qPrintable(clip));

        // Our CAMM reader: the range, its times from the clip's start, the first included
        // (a fix without a place or a time, which the format cannot say, left out).
        const Telemetry range = rangeOf(m_source, clip_start_ms, request.to_ms);
        Telemetry expected = range;
        std::erase_if(expected.fixes, [](const GpsFix& fix) { return !fix.isValid() && !fix.utc_ms; });
        const Telemetry camm = cammReading(clip);
        QVERIFY(!camm.defect);
        QStringList got_times, expected_times;
        for (const GpsFix& fix : camm.fixes)
            got_times << QString::number(fix.time_ms) + (fix.isValid() ? "" : "v");
        for (const GpsFix& fix : expected.fixes)
            expected_times << QString::number(fix.time_ms) + (fix.isValid() ? "" : "v");
        QCOMPARE(got_times.join(QLatin1Char(' ')), expected_times.join(QLatin1Char(' ')));
        QVERIFY(expected.fixes.size() >= 4);
        for (std::size_t i = 0; i < expected.fixes.size(); ++i) {
            QString why;
            QVERIFY2(sameFix(camm.fixes[i], expected.fixes[i], &why), qPrintable(why));
        }
        QCOMPARE(camm.acceleration.size(), expected.acceleration.size());
        for (std::size_t i = 0; i < expected.acceleration.size(); ++i)
            QVERIFY2(sameSample(camm.acceleration[i], expected.acceleration[i]),
                     qPrintable(QString::number(camm.acceleration[i].time_ms)));

        // The recorder's data track is the first null-header track, and its reader reads the clip.
        const TelemetryResult own = TelemetryReaderRegistry::standard().read(clip);
        QCOMPARE(own.telemetry.format_name, RecorderTelemetryReader::kName);
        QCOMPARE(own.telemetry.fixes.size(), range.fixes.size());
        SampleStore store;
        const SensorTrackReadResult track =
            SensorTrackReader::read(clip, RecordingFileMode::SingleFile, store);
        QCOMPARE(track.status, SensorTrackStatus::Read);
        QCOMPARE(test::dataTrackSamples(clip).size(),
                 test::samplesInRange(test::dataTrackSamples(m_front), clip_start_ms, request.to_ms).size());

        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            QSKIP("ffprobe is not installed");
        QString complaints;
        const QList<ProbedStream> streams = probe(clip, &complaints);
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
        QStringList tags;
        for (const ProbedStream& s : streams)
            tags << s.type + QLatin1Char('/') + s.tag;
        QCOMPARE(tags, (QStringList{"video/avc1", "data/gsdt", "data/camm"}));

        if (ExifToolTelemetryReader::installedProgram().isEmpty())
            QSKIP("exiftool is not installed");
        // ExifTool lists the same fixes, at the same times, in the same places. It reads GPS
        // time as UTC without the leap seconds (the clip follows the format, which counts
        // them), so its dates run those seconds ahead.
        const Telemetry tool = exifToolReading(clip);
        QCOMPARE(tool.fixes.size(), expected.fixes.size());
        for (std::size_t i = 0; i < expected.fixes.size(); ++i) {
            const GpsFix& e = expected.fixes[i];
            QVERIFY(tool.fixes[i].time_ms == e.time_ms || tool.fixes[i].time_ms + 1 == e.time_ms);
            QVERIFY(std::abs(tool.fixes[i].latitude_deg - e.latitude_deg) < 1e-9);
            QVERIFY(std::abs(tool.fixes[i].longitude_deg - e.longitude_deg) < 1e-9);
            if (e.utc_ms) {
                const qint64 leap_ms =
                    std::llround(CammTelemetryReader::gpsSecondsFromUtcMs(*e.utc_ms) * 1000.0) -
                    (*e.utc_ms - 315964800000ll);
                QVERIFY(leap_ms >= 10000 && leap_ms <= 18000);
                QCOMPARE(tool.fixes[i].utc_ms, std::optional<qint64>(*e.utc_ms + leap_ms));
            }
        }
        QCOMPARE(tool.acceleration.size(), expected.acceleration.size());
        // (Its sample times are seconds in decimals: a ms may be lost to the rounding.)
        for (std::size_t i = 0; i < expected.acceleration.size(); ++i) {
            AccelerationSample sample = tool.acceleration[i];
            if (sample.time_ms + 1 == expected.acceleration[i].time_ms)
                ++sample.time_ms;
            QVERIFY(sameSample(sample, expected.acceleration[i]));
        }
    }
};

QTEST_GUILESS_MAIN(TestClipCammTrack)
#include "tst_clip_camm_track.moc"
