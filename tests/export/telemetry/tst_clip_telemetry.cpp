// A clip's telemetry: the range of views[0]'s files, times from the clip's start.

#include "TelemetryFixtures.h"
#include "TeslaSeiFixtures.h"

#include "export/ClipTelemetry.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/SampleStore.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/RecorderTelemetryReader.h"

#include <QTest>

#include <cstring>

using namespace trevano;

// QTest::addColumn only accepts types registered with the meta-type system, so the vector columns
// of the shift test need these declarations.
Q_DECLARE_METATYPE(std::vector<std::uint32_t>)
Q_DECLARE_METATYPE(std::vector<QByteArray>)

namespace {

// Another camera's GPS as NMEA text in a text track, a fix per second moving north, and
// its height from GGA.
QString writeTextTrackGps(const test::FixtureFolder& dir, const QString& name, int seconds) {
    // Builds an MP4 whose only metadata is a tx3g text track, one sample per second, so telemetry
    // must come from an NMEA-parsing reader rather than the recorder's own track.
    MetadataTrackOptions track;
    track.sample_entry = test::sampleEntry("tx3g", 30);
    track.handler = "text";
    track.media_header = MediaHeaderBox::Generic;
    // Each second s gives a time of 10:00:ss and a latitude of 52°11.4350' plus s × 0.0010', so
    // the fixes step north and can be matched one to one after the range cut.
    for (int s = 0; s < seconds; ++s) {
        const QByteArray time = "1000" + QByteArray::number(s).rightJustified(2, '0') + ".00";
        const QByteArray latitude = "5211." + QByteArray::number(4350 + s * 10);
        // RMC carries place, speed (knots), course and the date 13 Dec 2026; GGA adds the height
        // 100 + s metres, which is how fix 3 reads back at 103 m.
        const QByteArray text =
            test::nmea("GPRMC," + time + ",A," + latitude + ",N,02047.3690,E,19.438,12.5,131226,,,A") +
            "\r\n" +
            test::nmea("GPGGA," + time + "," + latitude + ",N,02047.3690,E,1,08,0.9," +
                       QByteArray::number(100 + s) + ".0,M,,M,,") +
            "\r\n";
        // A text sample starts with its byte count as a big-endian 16-bit number, then the text;
        // it is placed at s × 1000 ms.
        track.samples.push_back({std::uint32_t(s) * 1000, test::be16(std::uint16_t(text.size())) + text});
    }
    return dir.write(name, test::withMetadataTrack(track));
}

// Wraps the parts, each a file path and its length in ms laid end to end, as a single "front"
// view; every other request field keeps its default.
ClipRequest requestOf(const std::vector<ClipViewPart>& parts) {
    ClipRequest request;
    request.views = {{QStringLiteral("front"), parts}};
    return request;
}

} // namespace

// Drives ClipTelemetry::read over synthetic recordings and checks the fixes, signals and raw data
// samples it cuts for a clip's range, with times rebased to the clip's start.
class TestClipTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

private slots:
    // The fixture folder must exist before any test writes a file into it.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    // Another make's fixes over the range keep what their reader read, 3 s earlier; the
    // clip's data track holds them as the recorder's RMC samples, which read back as the
    // same places, speeds and times.
    void anotherMakesFixesBecomeTheRecordersSamples() {
        const QString path = writeTextTrackGps(m_dir, QStringLiteral("other.mp4"), 10);
        // The standard registry must read all ten fixes first, so that a shortfall later is the
        // clip cut's fault and not the reader's.
        const TelemetryResult source = TelemetryReaderRegistry::standard().read(path);
        QCOMPARE(source.status, TelemetryStatus::Read);
        QCOMPARE(source.telemetry.fixes.size(), std::size_t(10));

        // Range 3000..7000 of a 10 s file keeps fixes 3, 4, 5 and 6, which rebase to 0, 1000, 2000
        // and 3000 ms over a 4000 ms clip.
        const ClipTelemetry clip = ClipTelemetry::read(requestOf({{path, 10000}}), 3000, 7000);
        QCOMPARE(clip.source, ClipTelemetrySource::OtherMake);
        QCOMPARE(clip.duration_ms, 4000u);
        QCOMPARE(clip.telemetry.format_name, source.telemetry.format_name);
        QCOMPARE(clip.telemetry.fixes.size(), std::size_t(4));
        for (std::size_t i = 0; i < 4; ++i) {
            const GpsFix& got = clip.telemetry.fixes[i];
            const GpsFix& was = source.telemetry.fixes[i + 3];
            QCOMPARE(got.time_ms, was.time_ms - 3000);
            QCOMPARE(got.latitude_deg, was.latitude_deg);
            QCOMPARE(got.altitude_m, was.altitude_m); // 103 m .. 106 m, kept in the CSV
        }

        // Other makes' fixes are re-encoded as one 128-byte recorder sample per fix, each
        // beginning with 'G'.
        QCOMPARE(clip.data_samples.size(), std::size_t(4));
        SampleStore store;
        // The samples are loaded into a SampleStore slot by slot so the recorder's own decoder can
        // prove the encoding round-trips.
        store.setSampleCount(4);
        for (std::size_t i = 0; i < 4; ++i) {
            QCOMPARE(clip.data_samples[i].time_ms, std::uint32_t(i * 1000));
            QCOMPARE(clip.data_samples[i].bytes.size(), 128);
            QCOMPARE(clip.data_samples[i].bytes.at(0), 'G');
            store.slot(i).time_ms = clip.data_samples[i].time_ms;
            std::memcpy(store.slot(i).data.data(), clip.data_samples[i].bytes.constData(), 128);
        }
        const Telemetry back = RecorderTelemetryReader::fromStore(store);
        QCOMPARE(back.fixes.size(), std::size_t(4));
        for (std::size_t i = 0; i < 4; ++i) {
            const GpsFix& was = source.telemetry.fixes[i + 3];
            QCOMPARE(back.fixes[i].time_ms, std::uint32_t(i * 1000));
            QVERIFY(qAbs(back.fixes[i].latitude_deg - was.latitude_deg) < 1e-6);
            QVERIFY(qAbs(back.fixes[i].longitude_deg - was.longitude_deg) < 1e-6);
            QCOMPARE(back.fixes[i].utc_ms, was.utc_ms);
            // Speeds survive only to within 0.05 m/s after re-encoding, while UTC must come back
            // exactly.
            QVERIFY(qAbs(*back.fixes[i].speed_mps - *was.speed_mps) < 0.05);
        }

        // The side files: the CSV as the telemetry command prints it, GPX of the 4 fixes.
        QVERIFY(clip.csv().startsWith(source.telemetry.format_name.toUtf8() + '\n'));
        // The first CSV row is clip time 0 with the UTC of source fix 3, 10:00:03 on the RMC date.
        QVERIFY(clip.csv().contains("\n0,2026-12-13T10:00:03.000Z,52.19"));
        QCOMPARE(clip.gpx(QStringLiteral("clip_front.mp4")).count("<trkpt"), 4);
        // Only the last extension is replaced, so the dot inside "clip.v2" stays.
        QCOMPARE(ClipTelemetry::gpxPathFor(QStringLiteral("/a/b/clip.v2.mp4")),
                 QStringLiteral("/a/b/clip.v2.gpx"));
        QCOMPARE(ClipTelemetry::csvPathFor(QStringLiteral("/a/b/clip.mp4")), QStringLiteral("/a/b/clip.csv"));
    }

    // A car's own signals over the range come with its fixes and acceleration, dated from
    // the clip's start, and go into the CSV beside the clip.
    void aCarsSignalsComeWithTheClip() {
        // Sixty pictures over a 2000 ms file are about 33.3 ms apart; picture i has speed i m/s,
        // and the brake is on from picture 45.
        std::vector<test::TeslaPicture> pictures(60);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            pictures[i].speed_mps = float(i);
            pictures[i].brake_applied = i >= 45;
            pictures[i].latitude_deg = 52.19 + double(i) * 1e-5;
            pictures[i].longitude_deg = 20.79;
        }
        const QString path =
            m_dir.write(QStringLiteral("2025-11-20_10-15-00-front.mp4"), test::teslaClip(pictures));
        // Range 1000..1600 starts at picture 30 and ends at picture 47 at 1566 ms, since picture
        // 48 falls at 1600 ms, which the exclusive end leaves out.
        const ClipTelemetry clip = ClipTelemetry::read(requestOf({{path, 2000}}), 1000, 1600);
        QCOMPARE(clip.source, ClipTelemetrySource::OtherMake);
        // Pictures 30 to 47 (1000 ms to 1566 ms) fall into the clip.
        QCOMPARE(clip.telemetry.vehicle_signals.size(), std::size_t(18));
        QCOMPARE(clip.telemetry.vehicle_signals.front().time_ms, 0u);
        // Picture 30 is 30 m/s, which the CSV prints as 108.00 km/h.
        QCOMPARE(*clip.telemetry.vehicle_signals.front().speed_mps, 30.0);
        QCOMPARE(clip.telemetry.vehicle_signals.back().time_ms, 566u);
        QCOMPARE(clip.telemetry.vehicle_signals.back().brake, BrakeState::Applied);
        QCOMPARE(clip.telemetry.acceleration.size(), std::size_t(18));
        QVERIFY(!clip.telemetry.fixes.empty());
        QVERIFY(clip.csv().contains(
            "\ntime_ms,speed_kmh,accelerator_pct,steering_deg,brake,blinker,gear,autopilot\n"
            "0,108.00,0.0,0.0,0,off,drive,none\n"));
        // Picture 47 is 47 m/s, or 169.20 km/h, with the brake printed as 1.
        QVERIFY(clip.csv().endsWith("566,169.20,0.0,0.0,1,off,drive,none\n"));
    }

    // The recorder's own samples are taken as stored, across a trip's parts (the second
    // part's times after the first's length), and nothing outside the range.
    void recorderSamplesAcrossParts() {
        // Samples every 500 ms over 0..4500 ms, with the first G-sensor value t/100 (0, 5, …, 45);
        // the second part uses 200 + t/500 with other axes, so each sample's origin shows in its
        // bytes.
        RecordingOptions o;
        o.video_tracks.clear();
        o.duration_ms = 0;
        for (std::uint32_t t = 0; t < 5000; t += 500)
            o.sensor_samples.push_back({t, SensorSampleEncoder::gSensor(std::uint8_t(t / 100), 1, 2)});
        const QString first = m_dir.write(QStringLiteral("rec_a.mp4"), o);
        for (SensorSample& s : o.sensor_samples)
            s.bytes = SensorSampleEncoder::gSensor(std::uint8_t(200 + s.time_ms / 500), 3, 4);
        const QString second = m_dir.write(QStringLiteral("rec_b.mp4"), o);

        // On the trip's timeline the second part starts at 5000 ms, so range 4000..6600 takes 4000
        // and 4500 from the first part and 5000 to 6500 from the second, six in all.
        const ClipTelemetry clip =
            ClipTelemetry::read(requestOf({{first, 5000}, {second, 5000}}), 4000, 6600);
        QCOMPARE(clip.source, ClipTelemetrySource::Recorder);
        std::vector<std::uint32_t> times;
        for (const SensorSample& s : clip.data_samples)
            times.push_back(s.time_ms);
        QCOMPARE(times, (std::vector<std::uint32_t>{0, 500, 1000, 1500, 2000, 2500}));
        QCOMPARE(clip.data_samples[0].bytes, SensorSampleEncoder::gSensor(40, 1, 2));
        // Sample 2 sits at clip time 1000, the second part's first sample, gSensor(200, 3, 4).
        QCOMPARE(clip.data_samples[2].bytes, SensorSampleEncoder::gSensor(200, 3, 4));
        QCOMPARE(clip.telemetry.acceleration.size(), std::size_t(6));
        QCOMPARE(clip.telemetry.acceleration[2].time_ms, 1000u);
    }

    // A range that starts between two samples: the first one kept is dated at the clip's
    // start, the others keep their times.
    void theFirstSampleIsDatedAtTheStart() {
        RecordingOptions o;
        o.video_tracks.clear();
        o.duration_ms = 0;
        // Samples fall at 0, 500, …, 2500 ms with first value t/100.
        for (std::uint32_t t = 0; t < 3000; t += 500)
            o.sensor_samples.push_back({t, SensorSampleEncoder::gSensor(std::uint8_t(t / 100), 1, 2)});
        const QString path = m_dir.write(QStringLiteral("rec_c.mp4"), o);
        // Range 1200..3000 keeps 1500, 2000 and 2500, which rebase to 300, 800 and 1300; only the
        // first moves to 0, and the 1000 ms sample before the start is not pulled in.
        const ClipTelemetry clip = ClipTelemetry::read(requestOf({{path, 3000}}), 1200, 3000);
        std::vector<std::uint32_t> times;
        for (const SensorSample& s : clip.data_samples)
            times.push_back(s.time_ms);
        QCOMPARE(times, (std::vector<std::uint32_t>{0, 800, 1300}));
        QCOMPARE(clip.data_samples[0].bytes, SensorSampleEncoder::gSensor(15, 1, 2)); // the one of 1.5 s
        QCOMPARE(clip.telemetry.acceleration.front().time_ms, 0u);
    }

    // The telemetry shift moves the recorder's samples on the trip's timeline before the
    // range is cut: earlier brings the second file's into the range, later the first's, and a
    // shift beyond the limit is the limit (nothing of a 10 s trip is left in its range).
    void shiftMovesTheSamplesOnTheTimeline_data() {
        QTest::addColumn<qint32>("shift_ms");
        QTest::addColumn<std::vector<std::uint32_t>>("times");
        QTest::addColumn<std::vector<QByteArray>>("first_three");

        // With no shift the result matches recorderSamplesAcrossParts: values 40, 45 from the
        // first part, then 200 from the second.
        QTest::newRow("none") << 0 << std::vector<std::uint32_t>{0, 500, 1000, 1500, 2000, 2500}
                              << std::vector<QByteArray>{SensorSampleEncoder::gSensor(40, 1, 2),
                                                         SensorSampleEncoder::gSensor(45, 1, 2),
                                                         SensorSampleEncoder::gSensor(200, 3, 4)};
        // At -1000 the second part's samples land at 4000 + t, so 4000..6500 holds its first six
        // samples, values 200 onward.
        QTest::newRow("a second earlier")
            << -1000 << std::vector<std::uint32_t>{0, 500, 1000, 1500, 2000, 2500}
            << std::vector<QByteArray>{SensorSampleEncoder::gSensor(200, 3, 4),
                                       SensorSampleEncoder::gSensor(201, 3, 4),
                                       SensorSampleEncoder::gSensor(202, 3, 4)};
        // At +1000 the first part's samples at 3000..4500 land at 4000..5500, and the second
        // part's first two land at 6000 and 6500.
        QTest::newRow("a second later") << 1000 << std::vector<std::uint32_t>{0, 500, 1000, 1500, 2000, 2500}
                                        << std::vector<QByteArray>{SensorSampleEncoder::gSensor(30, 1, 2),
                                                                   SensorSampleEncoder::gSensor(35, 1, 2),
                                                                   SensorSampleEncoder::gSensor(40, 1, 2)};
        // At +100 samples land at 4100, 4600, 5100, 5600 and 6100, while 6600 is excluded; rebased
        // they are 100, 600, … and the first is moved to 0, leaving five.
        QTest::newRow("a tenth later") << 100 << std::vector<std::uint32_t>{0, 600, 1100, 1600, 2100}
                                       << std::vector<QByteArray>{SensorSampleEncoder::gSensor(40, 1, 2),
                                                                  SensorSampleEncoder::gSensor(45, 1, 2),
                                                                  SensorSampleEncoder::gSensor(200, 3, 4)};
        // Whatever the limit is, the shift clamped to it leaves no sample of the 10 s trip inside
        // 4000..6600, so both lists are empty.
        QTest::newRow("beyond the limit")
            << 900000 << std::vector<std::uint32_t>{} << std::vector<QByteArray>{};
    }
    void shiftMovesTheSamplesOnTheTimeline() {
        QFETCH(qint32, shift_ms);
        QFETCH(std::vector<std::uint32_t>, times);
        QFETCH(std::vector<QByteArray>, first_three);
        RecordingOptions o;
        o.video_tracks.clear();
        o.duration_ms = 0;
        for (std::uint32_t t = 0; t < 5000; t += 500)
            o.sensor_samples.push_back({t, SensorSampleEncoder::gSensor(std::uint8_t(t / 100), 1, 2)});
        const QString first = m_dir.write(QStringLiteral("shift_a.mp4"), o);
        for (SensorSample& s : o.sensor_samples)
            s.bytes = SensorSampleEncoder::gSensor(std::uint8_t(200 + s.time_ms / 500), 3, 4);
        const QString second = m_dir.write(QStringLiteral("shift_b.mp4"), o);

        // The parts are 5000 ms each, matching the sample spans, so the second part's times start
        // at 5000 on the trip's timeline.
        ClipRequest request = requestOf({{first, 5000}, {second, 5000}});
        request.telemetry_shift_ms = shift_ms;
        const ClipTelemetry clip = ClipTelemetry::read(request, 4000, 6600);
        std::vector<std::uint32_t> got;
        for (const SensorSample& s : clip.data_samples)
            got.push_back(s.time_ms);
        QCOMPARE(got, times);
        // Only the first three payloads are checked; for the empty row the loop runs zero times,
        // so indexing an empty data_samples never happens.
        for (std::size_t i = 0; i < first_three.size(); ++i)
            QCOMPARE(clip.data_samples[i].bytes, first_three[i]);
        // The overlay's and the side files' telemetry is the same readings.
        QCOMPARE(clip.telemetry.acceleration.size(), times.size());
    }

    void noTelemetryIsEmpty() {
        RecordingOptions o;
        // A file with no sensor track and no other telemetry must give the None source rather than
        // an empty recorder result.
        o.sensor_track = SensorTrack::Absent;
        o.duration_ms = 1000;
        const QString plain = m_dir.write(QStringLiteral("plain.mp4"), o);
        const ClipTelemetry clip = ClipTelemetry::read(requestOf({{plain, 1000}}), 0, 1000);
        QCOMPARE(clip.source, ClipTelemetrySource::None);
        QVERIFY(clip.empty());
    }
};

// Runs the tests under a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestClipTelemetry)
#include "tst_clip_telemetry.moc"
