#include "SensorFixtures.h"

#include "core/library/LibraryRecordReader.h"
#include "core/library/LibrarySample.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/sensor/GpsSecondReadout.h"
#include "core/sensor/SensorChartSeries.h"
#include "core/sensor/SensorSampleDecoder.h"
#include "core/sensor/SensorTrackExtractor.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trevano;
using namespace trevano::fixtures;

// Recordings far longer than a short clip: every sample is read, stored, decoded, placed on
// the GPS timeline, charted and handed to the library, up to the last second. (The reader
// once stopped at 11 200 samples and the timeline at second 210.)
class TestLongRecordings : public QObject {
    Q_OBJECT

private:
    static constexpr int kSamplesPerSecond = 11;
    static constexpr int kInvalidGpsSeconds = 3;
    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    void wholeRecordingIsRead_data() {
        QTest::addColumn<int>("seconds");
        QTest::newRow("20 minutes") << 20 * 60;
        QTest::newRow("2 hours") << 2 * 60 * 60;
    }
    void wholeRecordingIsRead() {
        QFETCH(int, seconds);
        const RecordingOptions options = longDrive(seconds);
        const std::vector<SensorSample>& samples = options.sensor_samples;
        QCOMPARE(samples.size(), std::size_t(seconds) * kSamplesPerSecond);
        const QString path = write(m_dir, QStringLiteral("long%1.mp4").arg(seconds), options);

        // The data track: every sample in its slot, the last one included.
        auto data = std::make_unique<SensorData>();
        const SensorExtractionResult result =
            SensorTrackExtractor::extract(path, RecordingFileMode::TwoFile, DecimalCommaMode::Point, *data);
        QCOMPARE(result.outcome, SensorExtractionOutcome::Extracted);
        const auto expected_samples = std::uint32_t(samples.size());
        QCOMPARE(result.read.sample_count, expected_samples);
        QCOMPARE(data->store.sampleCount(), expected_samples);
        QCOMPARE(result.read.movie_duration_ms, std::uint64_t(samples.back().time_ms) + 100);
        for (const std::size_t i : {std::size_t(11199), std::size_t(11200), samples.size() - 1}) {
            QCOMPARE(data->store.slot(i).time_ms, samples[i].time_ms);
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(data->store.slot(i).data.data()),
                                samples[i].bytes.size()),
                     samples[i].bytes);
        }

        // Decoded: ten G-sensor samples and one GPS fix for every second.
        QCOMPARE(data->gsensor.size(), std::size_t(seconds) * 10);
        QCOMPARE(data->gps.size(), std::size_t(seconds));
        const GpsInfo& last_fix = data->gps.back();
        QCOMPARE(last_fix.time_ms, std::uint32_t((seconds - 1) * 1000 + 50));
        QVERIFY(last_fix.isValid());

        // The GPS timeline reaches the last second, and the panel shows its fix there.
        const std::size_t last_second = std::size_t(seconds) - 1;
        QCOMPARE(data->timeline.placedSeconds(), std::size_t(seconds));
        QCOMPARE(data->timeline.recordIndex(211), 211);
        QCOMPARE(data->timeline.recordIndex(last_second), std::int32_t(last_second));
        const GpsSecondReadout readout = GpsSecondReadout::forSecond(
            std::uint32_t(last_second), data->timeline, data->gps, DecimalCommaMode::Point);
        QCOMPARE(readout.kind, GpsSecondReadout::Kind::Fix);
        QCOMPARE(readout.time_text, last_fix.date_time);
        QCOMPARE(readout.speed_mph, std::optional<std::int32_t>(last_fix.speed));
        QVERIFY(readout.map_position.has_value());
        QCOMPARE(readout.latitude_text,
                 GpsSecondReadout::coordinateText(last_fix.latitude, last_fix.lat_hemisphere,
                                                  DecimalCommaMode::Point));

        // The charts cover the whole length: a point per G-sensor sample and per valid fix,
        // the last ones at the end of the recording.
        const SensorChartSeries series =
            SensorChartSeries::all(data->gsensor, data->gps, SensorChartSeries::Origin::Omitted);
        QCOMPARE(series.x.size(), qsizetype(seconds) * 10);
        QCOMPARE(series.z.size(), qsizetype(seconds) * 10);
        QCOMPARE(series.x.last().x(), SensorChartSeries::dayFraction(data->gsensor.back().time_ms));
        QCOMPARE(data->gsensor.back().time_ms, samples.back().time_ms);
        QCOMPARE(series.speed.size(), qsizetype(seconds - kInvalidGpsSeconds));
        QCOMPARE(series.speed.last(),
                 QPointF(SensorChartSeries::dayFraction(last_fix.time_ms), double(last_fix.speed)));

        // The library build's pass gets every record too, and stores a row for each of them
        // but the fixes that are not valid.
        const SampleRecordReader reader = LibraryRecordReader::reader();
        const SampleRecords records = reader(path);
        QVERIFY(records.readable);
        QCOMPARE(records.telemetry.fixes.size() + records.telemetry.acceleration.size(), samples.size());
        QCOMPARE(records.telemetry.acceleration.back().time_ms, samples.back().time_ms);
        int rows = 0;
        for (const auto& row : LibrarySample::rowsOf(records.telemetry))
            rows += row.has_value() ? 1 : 0;
        QCOMPARE(rows, seconds * kSamplesPerSecond - kInvalidGpsSeconds);
    }

    // A short recording read after a long one into the same store: its own samples only.
    void shortAfterLongKeepsItsOwnCount() {
        const QString long_path = write(m_dir, QStringLiteral("long.mp4"), longDrive(1200));
        const QString short_path = write(m_dir, QStringLiteral("short.mp4"), longDrive(2));
        SampleStore store;
        QCOMPARE(SensorTrackReader::read(long_path, RecordingFileMode::TwoFile, store).sample_count, 13200u);
        const SensorTrackReadResult r =
            SensorTrackReader::read(short_path, RecordingFileMode::TwoFile, store);
        QCOMPARE(r.sample_count, 22u);
        QCOMPARE(store.sampleCount(), 22u);
        GSensorList g;
        GpsList gps;
        QVERIFY(SensorSampleDecoder::decode(store, DecimalCommaMode::Point, g, gps).ok());
        QCOMPARE(g.size(), std::size_t(20));
        QCOMPARE(gps.size(), std::size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestLongRecordings)
#include "tst_long_recordings.moc"
