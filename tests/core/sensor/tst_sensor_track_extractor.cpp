#include "SensorFixtures.h"
#include "TeslaSeiFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/sensor/SensorTrackExtractor.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trevano;
using namespace trevano::fixtures;

class TestSensorTrackExtractor : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SensorData> m_data;
    int m_refreshes = 0;

    SensorExtractionResult extract(const QString& path, RecordingFileMode mode = RecordingFileMode::TwoFile) {
        return SensorTrackExtractor::extract(path, mode, DecimalCommaMode::Point, *m_data,
                                             [this](const GSensorList& g, const GpsList& gps) {
                                                 ++m_refreshes;
                                                 QCOMPARE(&g, &m_data->gsensor);
                                                 QCOMPARE(&gps, &m_data->gps);
                                             });
    }

    // Loads a known recording: 2 s of interleaved samples, 20 'M' and 2 'G'.
    void loadKnownRecording() {
        const QString path = write(m_dir, QStringLiteral("known.mp4"), sensorOnly(interleaved(2)));
        QCOMPARE(extract(path).outcome, SensorExtractionOutcome::Extracted);
        QCOMPARE(m_data->gsensor.size(), std::size_t(20));
        QCOMPARE(m_data->gps.size(), std::size_t(2));
        m_refreshes = 0;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
        m_data = std::make_unique<SensorData>();
    }

    void extractsDecodesAndBuildsTheTimeline() {
        const QString path = write(m_dir, QStringLiteral("drive.mp4"), sensorOnly(interleaved(3)));
        const SensorExtractionResult r = extract(path);
        QCOMPARE(r.outcome, SensorExtractionOutcome::Extracted);
        QCOMPARE(m_refreshes, 1);
        QCOMPARE(m_data->gsensor.size(), std::size_t(30));
        QCOMPARE(m_data->gps.size(), std::size_t(3));
        QCOMPARE(m_data->gps[2].time_ms, 2050u);
        QCOMPARE(m_data->gps[2].speed, 11);
        QCOMPARE(m_data->timeline.recordIndex(0), 0);
        QCOMPARE(m_data->timeline.recordIndex(2), 2);
        QCOMPARE(m_data->timeline.recordIndex(200), 2);
    }

    void unreadableFileKeepsThePreviousRecording() {
        loadKnownRecording();
        const SensorExtractionResult r = extract(m_dir.filePath(QStringLiteral("missing.mp4")));
        QCOMPARE(r.outcome, SensorExtractionOutcome::Unreadable);
        QCOMPARE(m_data->store.sampleCount(), 0u);
        QCOMPARE(m_data->gsensor.size(), std::size_t(20));
        QCOMPARE(m_data->gps.size(), std::size_t(2));
        QCOMPARE(m_data->timeline.recordIndex(1), 1);
        QCOMPARE(m_refreshes, 0);
    }

    void fileWithoutDataTrackEmptiesTheLists() {
        loadKnownRecording();
        RecordingOptions options = sensorOnly({});
        options.sensor_track = SensorTrack::Absent;
        options.video_tracks = {VideoTrackOptions{32, 32}, VideoTrackOptions{32, 32}};
        options.duration_ms = 100;
        const QString path = write(m_dir, QStringLiteral("video-only.mp4"), options);
        const SensorExtractionResult r = extract(path, RecordingFileMode::SingleFile);
        QCOMPARE(r.outcome, SensorExtractionOutcome::Extracted);
        QCOMPARE(r.read.status, SensorTrackStatus::NoDataTrack);
        QCOMPARE(r.read.two_video, std::optional<bool>(true));
        QVERIFY(m_data->gsensor.empty());
        QVERIFY(m_data->gps.empty());
        QCOMPARE(m_data->timeline.recordIndex(1), GpsTimeline::kPlaceholder);
        QCOMPARE(m_refreshes, 1);
    }

    void decodeFailureStopsBeforeTheTimeline() {
        loadKnownRecording();
        std::vector<SensorSample> samples = interleaved(1);
        samples.push_back(
            {1000, SensorSampleEncoder::gps(validRmc("1", "x", "N", "1", "E", "1", "1", "010114"))});
        samples.push_back({1100, SensorSampleEncoder::gSensor(1, 1, 1)});
        const QString path = write(m_dir, QStringLiteral("broken.mp4"), sensorOnly(samples));
        const SensorExtractionResult r = extract(path);
        QCOMPARE(r.outcome, SensorExtractionOutcome::DecodeFailed);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(m_data->gsensor.size(), std::size_t(10)); // decoded before the failure
        QCOMPARE(m_data->gps.size(), std::size_t(1));
        QCOMPARE(m_refreshes, 0);
        QCOMPARE(m_data->timeline.recordIndex(1), 1); // still the previous recording's timeline
    }

    // A car's clips played as one trip: every part's own signals, moved to where the part
    // begins; a part with a damaged message adds those before the damage.
    void aTripKeepsTheCarsSignalsOfEveryPart() {
        std::vector<test::TeslaPicture> pictures(30);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            pictures[i].speed_mps = float(i);
            pictures[i].latitude_deg = 48.1 + double(i) * 1e-5;
            pictures[i].longitude_deg = 11.5;
        }
        const QString first =
            write(m_dir, QStringLiteral("2025-11-20_10-15-00-front.mp4"), test::teslaClip(pictures));
        const QString second =
            write(m_dir, QStringLiteral("2025-11-20_10-16-00-front.mp4"), test::teslaClip(pictures));
        const auto damaged_units = [&pictures](std::int64_t i) {
            const QByteArray message = i == 10 ? test::ProtobufWriter().varint(11, 1).data()
                                               : test::teslaMessage(pictures[std::size_t(i)]);
            return std::vector<QByteArray>{test::teslaSeiUnit(message)};
        };
        const QString third =
            write(m_dir, QStringLiteral("2025-11-20_10-17-00-front.mp4"), test::teslaClip(30, damaged_units));
        SensorData trip;
        const SensorExtractionResult r =
            SensorTrackExtractor::extractTrip({{first, 0}, {second, 1000}, {third, 2000}},
                                              RecordingFileMode::TwoFile, DecimalCommaMode::Point, trip);
        QCOMPARE(r.outcome, SensorExtractionOutcome::Extracted);
        QVERIFY2(r.error.contains(QLatin1String("picture 11")), qPrintable(r.error));
        const std::vector<VehicleSignalSample>& signals_read = trip.telemetry.vehicle_signals;
        QCOMPARE(signals_read.size(), std::size_t(30 + 30 + 10));
        QCOMPARE(signals_read[0].time_ms, 0u);
        QCOMPARE(signals_read[30].time_ms, 1000u);
        QCOMPARE(*signals_read[59].speed_mps, 29.0);
        QCOMPARE(signals_read[69].time_ms, 2000u + 300u);
    }
};

QTEST_GUILESS_MAIN(TestSensorTrackExtractor)
#include "tst_sensor_track_extractor.moc"
