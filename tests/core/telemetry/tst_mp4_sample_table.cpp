// The sample table walk and the recorder's data track among other cameras' metadata.

#include "RealFiles.h"
#include "TelemetryFixtures.h"

#include "core/library/LibrarySample.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/recording/Mp4BoxWriter.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/PositionedFile.h"
#include "core/sensor/SampleStore.h"
#include "core/sensor/SensorTrackReader.h"
#include "core/telemetry/Mp4Movie.h"
#include "core/telemetry/Mp4SampleTable.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/RecorderTelemetryReader.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

using namespace trevano;

namespace {

// Samples numbered in their bytes, so each can be told from its neighbours.
std::vector<SensorSample> numberedSamples(int count, int size, std::uint32_t step_ms) {
    // Sample i starts at i × step_ms, so step 5 gives 0, 5, 10 and so on; all its bytes are
    // char(i) except the first.
    std::vector<SensorSample> samples;
    for (int i = 0; i < count; ++i) {
        QByteArray bytes(size, char(i));
        bytes[0] = 'M'; // reads like a recorder's G-sensor sample when 18 bytes long
        samples.push_back({std::uint32_t(i) * step_ms, bytes});
    }
    return samples;
}

// Options for a metadata track with the given sample entry and samples grouped per_chunk to a
// chunk; the last sample lasts 5 ms.
RecordingOptions metadataOnly(const char* entry, std::vector<SensorSample> samples, std::uint32_t per_chunk) {
    MetadataTrackOptions track;
    track.sample_entry = test::sampleEntry(entry);
    track.samples = std::move(samples);
    track.samples_per_chunk = per_chunk;
    track.last_sample_duration_ms = 5;
    return test::withMetadataTrack(track);
}

} // namespace

// QFETCH needs the sample list registered as a meta-type.
Q_DECLARE_METATYPE(std::vector<SensorSample>)

class TestMp4SampleTable : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    // Chunk layouts: 10 samples in ten chunks, 47 in one, 10 in chunks of 3, 3, 3 and 1, and five
    // 3000-byte samples in chunks of 2, 2 and 1.
    void everySampleOfEveryChunkIsFound_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("per_chunk");
        QTest::addColumn<int>("size");
        QTest::newRow("one per chunk") << 10 << 1 << 18;
        QTest::newRow("47 in one chunk") << 47 << 47 << 18;
        QTest::newRow("runs of 3, last chunk short") << 10 << 3 << 40;
        QTest::newRow("large samples") << 5 << 2 << 3000;
    }
    void everySampleOfEveryChunkIsFound() {
        QFETCH(int, count);
        QFETCH(int, per_chunk);
        QFETCH(int, size);
        // Samples 5 ms apart, so sample i is expected at 5 × i ms.
        const auto samples = numberedSamples(count, size, 5);
        const QString path = m_dir.write(QStringLiteral("chunks.mp4"),
                                         metadataOnly("mett", samples, std::uint32_t(per_chunk)));
        PositionedFile file;
        QVERIFY(file.open(path));
        // The outline is read first. The track is found by its 'mett' entry, and its media header
        // must be the null one.
        const Mp4Movie movie = Mp4Movie::read(file);
        const Mp4Track* track = movie.trackWithEntry(IsoBox::fourcc("mett"));
        QVERIFY(track);
        QCOMPARE(track->media_header, Mp4MediaHeader::Null);
        // read walks the tables for every sample's offset, size and time, and readSample must
        // return each sample's written bytes exactly.
        const std::vector<Mp4Sample> found = Mp4SampleTable::read(file, *track);
        QCOMPARE(int(found.size()), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(found[std::size_t(i)].time_ms, samples[std::size_t(i)].time_ms);
            QCOMPARE(Mp4SampleTable::readSample(file, found[std::size_t(i)]), samples[std::size_t(i)].bytes);
        }
        // Only the movie box (its tables at most twice: once for the outline, once for the
        // samples) and the samples themselves are read, never the whole file over again.
        const std::uint64_t movie_bytes = movie.moov.end - movie.moov.offset;
        // 47 samples of 18 bytes, for example, add 846 bytes to a budget of twice the movie box
        // plus 64.
        const std::uint64_t sample_bytes = std::uint64_t(count) * std::uint64_t(size);
        QVERIFY2(file.bytesRead() <= 2 * movie_bytes + sample_bytes + 64,
                 qPrintable(QStringLiteral("%1 bytes read").arg(file.bytesRead())));

        // The first few samples alone: the same samples, and not the whole tables read.
        for (const std::uint32_t first : {0u, 1u, 4u, std::uint32_t(count), std::uint32_t(count) + 5}) {
            // Asking for 0, 1, 4, count or count + 5 samples returns min(first, count). Asking
            // past the end returns every sample, and each one matches the full walk.
            const std::vector<Mp4Sample> some = Mp4SampleTable::readFirst(file, *track, first);
            QCOMPARE(some.size(), std::min<std::size_t>(first, found.size()));
            for (std::size_t i = 0; i < some.size(); ++i) {
                QCOMPARE(some[i].offset, found[i].offset);
                QCOMPARE(some[i].size, found[i].size);
                QCOMPARE(some[i].time_ms, found[i].time_ms);
            }
        }
        PositionedFile fresh;
        QVERIFY(fresh.open(path));
        // A fresh file, so its counter holds only its own reads. The comma operator reads the
        // outline and then takes the bytes read so far.
        const std::uint64_t outline_bytes = (Mp4Movie::read(fresh), fresh.bytesRead());
        Mp4SampleTable::readFirst(fresh, *track, 1);
        // A few headers and one entry of each table, whatever the table's length.
        QVERIFY2(fresh.bytesRead() - outline_bytes <= 200,
                 qPrintable(QStringLiteral("%1 bytes read").arg(fresh.bytesRead() - outline_bytes)));
    }

    void samplesPastTheEndOfTheFileAreLeftOut() {
        const auto samples = numberedSamples(20, 100, 10);
        RecordingOptions options = metadataOnly("mett", samples, 20);
        // With the movie box first, the samples lie at the end of the file, so the cut removes
        // only sample bytes.
        options.moov_placement = MoovPlacement::BeforeMediaData;
        const QString path = m_dir.write(QStringLiteral("cut.mp4"), options);
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::ReadWrite));
        QVERIFY(cut.resize(cut.size() - 550)); // the last five and a half samples
        cut.close();
        PositionedFile file;
        QVERIFY(file.open(path));
        const Mp4Movie movie = Mp4Movie::read(file);
        QVERIFY(movie.trackWithEntry(IsoBox::fourcc("mett")));
        const auto found = Mp4SampleTable::read(file, *movie.trackWithEntry(IsoBox::fourcc("mett")));
        // 20 × 100 bytes minus 550 leaves samples 0 to 13 whole and half of sample 14. The half
        // sample is left out, so the last one returned matches samples[13].
        QCOMPARE(found.size(), std::size_t(14));
        QCOMPARE(Mp4SampleTable::readSample(file, found.back()), samples[13].bytes);
    }

    // Other cameras' timed metadata lives in null-header tracks too, and the recorder's
    // own firmware may name its track's entry 'text': the samples' sizes and first bytes
    // decide whose track it is, never the entry's name.
    void foreignMetadataIsNotTheRecordersTrack_data() {
        // Each row gives a sample entry, the samples, and whether the recorder's readers must take
        // the track.
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<std::vector<SensorSample>>("samples");
        QTest::addColumn<bool>("recorder");
        // 47 samples 6 ms apart; the first may differ from the other 46.
        const auto samples = [](const QByteArray& first, const QByteArray& rest) {
            std::vector<SensorSample> list;
            for (std::uint32_t i = 0; i < 47; ++i)
                list.push_back({i * 6, i == 0 ? first : rest});
            return list;
        };
        // Four little-endian floats, 16 bytes.
        const QByteArray motion = test::littleEndian(0.118f) + test::littleEndian(0.112f) +
                                  test::littleEndian(-1.589f) + test::littleEndian(0.0f);
        // Two little-endian 16-bit values, 0 then 3, followed by the first three floats.
        const QByteArray camm_acceleration =
            test::littleEndian(std::uint16_t(0)) + test::littleEndian(std::uint16_t(3)) + motion.left(12);
        // A 'TSMP' record nested in a 'DEVC' record, built with test::gpmfRecord.
        const QByteArray timestamp = test::gpmfRecord("TSMP", 'L', 4, 1, test::be32(6));
        const QByteArray gpmf = test::gpmfRecord("DEVC", 0, 1, int(timestamp.size()), timestamp);
        const QByteArray sentence =
            test::nmea("GPRMC,123519.000,A,3723.2475,N,12158.3416,W,10.0,84.4,230514,,,A");
        // A text sample: the sentence preceded by its length as a big-endian 16-bit number.
        const QByteArray text_sample = test::be16(std::uint16_t(sentence.size())) + sentence;
        QTest::newRow("camm") << QByteArray("camm") << samples(camm_acceleration, camm_acceleration) << false;
        QTest::newRow("mett") << QByteArray("mett") << samples(motion, motion) << false;
        QTest::newRow("gpmd") << QByteArray("gpmd") << samples(gpmf, gpmf) << false;
        QTest::newRow("tx3g sentences") << QByteArray("tx3g") << samples(text_sample, text_sample) << false;
        QTest::newRow("text sentences") << QByteArray("text") << samples(text_sample, text_sample) << false;
        // Only the first sample looks like the recorder's; the 46 motion samples after it keep the
        // track foreign.
        QTest::newRow("an 18-byte 'M' first, motion after")
            << QByteArray("mett") << samples(numberedSamples(1, 18, 6)[0].bytes, motion) << false;
        // Recorder samples are taken whatever the entry is named: 'gsdt', an unknown name or
        // 'text'.
        QTest::newRow("the recorder's entry") << QByteArray("gsdt") << numberedSamples(47, 18, 6) << true;
        QTest::newRow("an unknown entry holding recorder samples")
            << QByteArray("xyzw") << numberedSamples(47, 18, 6) << true;
        QTest::newRow("a text entry holding recorder samples")
            << QByteArray("text") << numberedSamples(47, 18, 6) << true;
        // Every tenth sample (0, 10, 20, 30, 40) becomes a GPS sentence with no fix. The track
        // then opens with a GPS record and holds 42 G-sensor samples.
        std::vector<SensorSample> records = numberedSamples(47, 18, 6);
        for (std::size_t i = 0; i < records.size(); i += 10)
            records[i].bytes = SensorSampleEncoder::gps("$GPRMC,123519.000,V,,,,,,,230514,,,N*00");
        QTest::newRow("a text entry holding recorder samples, 'G' first")
            << QByteArray("text") << records << true;
        QTest::newRow("a tx3g entry holding recorder samples") << QByteArray("tx3g") << records << true;
    }
    void foreignMetadataIsNotTheRecordersTrack() {
        QFETCH(QByteArray, entry);
        QFETCH(std::vector<SensorSample>, samples);
        QFETCH(bool, recorder);
        const QString path =
            m_dir.write(QStringLiteral("foreign.mp4"), metadataOnly(entry.constData(), samples, 47));
        SampleStore store;
        // The sensor reader and the registry must agree. The recorder's tracks give all 47
        // samples, and the others report no data track and no samples.
        const SensorTrackReadResult r = SensorTrackReader::read(path, RecordingFileMode::TwoFile, store);
        QCOMPARE(r.status, recorder ? SensorTrackStatus::Read : SensorTrackStatus::NoDataTrack);
        QCOMPARE(r.sample_count, recorder ? 47u : 0u);
        const TelemetryResult t = TelemetryReaderRegistry::nativeOnly().read(path);
        if (recorder) {
            // G-sensor samples are those starting with 'M': 47, or 42 in the rows with sentences.
            // Every other sample becomes a fix, five in those rows.
            std::size_t gsensor = 0;
            for (const SensorSample& sample : samples)
                gsensor += sample.bytes.startsWith('M');
            QCOMPARE(t.telemetry.format_name, RecorderTelemetryReader::kName);
            QCOMPARE(t.telemetry.acceleration.size(), gsensor);
            QCOMPARE(t.telemetry.fixes.size(), samples.size() - gsensor);
            // The last sample, index 46, is a G-sensor one in every recorder row, at 46 × 6 = 276
            // ms.
            QCOMPARE(t.telemetry.acceleration.back().time_ms, 46u * 6);
        } else {
            QVERIFY(t.telemetry.format_name != RecorderTelemetryReader::kName);
        }
    }

    // Pictures coded out of order are shown at their start plus the composition offset
    // ('ctts', unsigned in version 0, signed in version 1); never before 0.
    void compositionOffsetsGivePresentationTimes_data() {
        // Version -1 adds no table. The four samples are 100 ms apart at timescale 1000, so one
        // tick is one millisecond.
        QTest::addColumn<int>("version");
        QTest::addColumn<QList<qint32>>("offsets_ticks"); // one entry per sample, timescale 1000
        QTest::addColumn<QList<quint32>>("presentation_ms");
        QTest::newRow("no table") << -1 << QList<qint32>{} << QList<quint32>{0, 100, 200, 300};
        // Presentation is start plus offset: 0+100, 100+300, 200+0 and 300+0 give 100, 400, 200
        // and 300.
        QTest::newRow("B-frames") << 0 << QList<qint32>{100, 300, 0, 0} << QList<quint32>{100, 400, 200, 300};
        // Read as signed, 0-150 and 100-100 both come out as 0, never negative, while 200+0 and
        // 300+50 give 200 and 350.
        QTest::newRow("signed, before the start")
            << 1 << QList<qint32>{-150, -100, 0, 50} << QList<quint32>{0, 0, 200, 350};
        // One entry covers only the first sample (40 ms); the other samples keep their start
        // times.
        QTest::newRow("a table shorter than the track")
            << 0 << QList<qint32>{40} << QList<quint32>{40, 100, 200, 300};
    }
    void compositionOffsetsGivePresentationTimes() {
        QFETCH(int, version);
        QFETCH(QList<qint32>, offsets_ticks);
        QFETCH(QList<quint32>, presentation_ms);
        const QString path =
            m_dir.write(QStringLiteral("ctts.mp4"), metadataOnly("mett", numberedSamples(4, 20, 100), 1));
        if (version >= 0) {
            // The table goes at the end of the only track's sample table: every box around
            // it grows by its size (the media data before the movie box stays where it is).
            QByteArray bytes = test::readWholeFile(path);
            Mp4BoxWriter ctts;
            // The entry count comes first, then one pair per sample of sample count 1 and offset.
            // A negative offset is stored as its 32-bit two's-complement value, which version 1
            // reads back as signed.
            ctts.beginFullBox("ctts", std::uint8_t(version), 0);
            ctts.u32(std::uint32_t(offsets_ticks.size()));
            for (const qint32 offset : offsets_ticks) {
                ctts.u32(1);
                ctts.u32(std::uint32_t(offset));
            }
            ctts.endBox();
            const QByteArray table = ctts.data();
            // The size field of the only track's sample table sits 4 bytes before the last 'stbl'.
            // Adding that size gives the table's end, where the new box is inserted as its last
            // child.
            const qsizetype stbl = bytes.lastIndexOf("stbl") - 4;
            const qsizetype stbl_end = stbl + qsizetype(qFromBigEndian<quint32>(bytes.constData() + stbl));
            bytes.insert(stbl_end, table);
            // Each enclosing box's big-endian 32-bit size, found the same way, grows by
            // table.size(); otherwise the inserted bytes would fall outside the boxes' stated
            // sizes.
            for (const char* type : {"moov", "trak", "mdia", "minf", "stbl"}) {
                const qsizetype at = bytes.lastIndexOf(type) - 4;
                QVERIFY(at >= 0);
                const quint32 size = qFromBigEndian<quint32>(bytes.constData() + at) + quint32(table.size());
                qToBigEndian(size, bytes.data() + at);
            }
            QFile file(path);
            // Truncate, so the longer bytes replace the file whole.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        PositionedFile file;
        QVERIFY(file.open(path));
        const Mp4Movie movie = Mp4Movie::read(file);
        const Mp4Track* track = movie.trackWithEntry(IsoBox::fourcc("mett"));
        QVERIFY(track);
        QList<quint32> shown;
        // Each sample's presentation time is collected in sample order.
        for (const Mp4Sample& sample : Mp4SampleTable::read(file, *track))
            shown << sample.presentation_ms;
        QCOMPARE(shown, presentation_ms);
    }

    void theRecordersSamplesSharingChunksAreAllRead() {
        // Only the recorder's track, with no video: 30 G-sensor samples 100 ms apart in chunks of
        // 8, 8, 8 and 6, all of which must be read with their times.
        RecordingOptions options;
        options.video_tracks.clear();
        for (int i = 0; i < 30; ++i)
            options.sensor_samples.push_back(
                {std::uint32_t(i * 100), SensorSampleEncoder::gSensor(std::uint8_t(100 + i), 127, 190)});
        options.sensor_samples_per_chunk = 8;
        const QString path = m_dir.write(QStringLiteral("shared-chunks.mp4"), options);
        const TelemetryResult t = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(t.status, TelemetryStatus::Read);
        QCOMPARE(t.telemetry.acceleration.size(), std::size_t(30));
        for (int i = 0; i < 30; ++i) {
            QCOMPARE(t.telemetry.acceleration[std::size_t(i)].time_ms, std::uint32_t(i * 100));
            // x = (byte - 127) / 63.5, so sample 0 holds 100 and gives -27 / 63.5 ≈ -0.425 g.
            QCOMPARE(t.telemetry.acceleration[std::size_t(i)].x_g, (100 + i - 127) / 63.5);
        }
    }

    // The panel stops at a GPS record whose date does not read; its position still reaches
    // the library, and the records after it are read as well.
    void aFixThePanelStopsAtStillReachesTheLibrary() {
        // A valid fix, one whose date "999999" does not read, one at 99 degrees 30 minutes north
        // with date "xx", then a G-sensor record.
        const QList<QByteArray> records = {
            SensorSampleEncoder::gps("$GPRMC,123519.000,A,3723.2475,N,12158.3416,W,10.0,84.4,230514,,,A*00"),
            SensorSampleEncoder::gps("$GPRMC,123520.000,A,3723.2500,N,12158.3400,W,12.0,84.4,999999,,,A*00"),
            SensorSampleEncoder::gps("$GPRMC,123521.000,A,9930.0000,N,12158.3400,W,12.0,84.4,xx,,,A*00"),
            SensorSampleEncoder::gSensor(191, 127, 127),
        };
        // fromRecords decodes the list without a file. The defect comes at the second record,
        // after one fix and no acceleration.
        const Telemetry t = RecorderTelemetryReader::fromRecords(records);
        QVERIFY(t.defect);
        QCOMPARE(t.defect->fixes_before, std::size_t(1));
        QCOMPARE(t.defect->acceleration_before, std::size_t(0));
        // All three sentences still become fixes: the second is valid but has no UTC, and the
        // third is not valid.
        QCOMPARE(t.fixes.size(), std::size_t(3));
        QVERIFY(t.fixes[1].isValid());
        QVERIFY(!t.fixes[1].utc_ms);
        QVERIFY(qAbs(t.fixes[1].latitude_deg - (37 + 23.25 / 60)) < 1e-12);
        QVERIFY(!t.fixes[2].isValid()); // 99.5 degrees north is off the globe
        QCOMPARE(t.acceleration.size(), std::size_t(1));
        int stored = 0;
        // Three of the rows that LibrarySample::rowsOf builds from the result hold values.
        for (const auto& row : LibrarySample::rowsOf(t))
            stored += row.has_value() ? 1 : 0;
        QCOMPARE(stored, 3);
    }

    void theRecordersFixesCarryTheirUnits() {
        RecordingOptions options;
        options.video_tracks.clear();
        // A sentence with no fix at 0 ms and a valid one at 1000 ms.
        options.sensor_samples = {
            {0, SensorSampleEncoder::gps("$GPRMC,123519.250,V,,,,,,,230514,,,N*00")},
            {1000, SensorSampleEncoder::gps(
                       "$GPRMC,123520.500,A,3723.2475,N,12158.3416,W,10.0,84.4,230514,,,A*00")}};
        const QString path = m_dir.write(QStringLiteral("fixes.mp4"), options);
        const TelemetryResult t = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(t.telemetry.fixes.size(), std::size_t(2));
        // The sentence with no fix still gives a fix, marked not valid.
        QVERIFY(!t.telemetry.fixes[0].isValid());
        const GpsFix& fix = t.telemetry.fixes[1];
        QVERIFY(fix.isValid());
        QCOMPARE(fix.time_ms, 1000u);
        QVERIFY(qAbs(fix.latitude_deg - (37 + 23.2475 / 60)) < 1e-12);
        // A west longitude comes back negative.
        QVERIFY(qAbs(fix.longitude_deg + (121 + 58.3416 / 60)) < 1e-12);
        // The sentence's speed is in knots: 10 × 1852 / 3600 ≈ 5.144 m/s.
        QVERIFY(fix.speed_mps && qAbs(*fix.speed_mps - 10.0 * 1852 / 3600) < 1e-12);
        QVERIFY(fix.course_deg && qAbs(*fix.course_deg - 84.4) < 1e-5);
        // UTC joins the sentence's date with its time and keeps the .500 milliseconds.
        QCOMPARE(fix.utc_ms, std::optional<qint64>(test::utcMs(2014, 5, 23, 12, 35, 20, 500)));
        // These sentences carry no altitude, so the fix has none.
        QVERIFY(!fix.altitude_m);
        QVERIFY(t.telemetry.acceleration.empty());
    }

    // Degrees off the globe (a damaged sentence the decoder still reads) are no position.
    void theRecordersFixesOffTheGlobeAreNotValid_data() {
        QTest::addColumn<QByteArray>("sentence");
        QTest::addColumn<bool>("valid");
        // 17958.3416 W is 179.97 degrees and still on the globe; 24316.3416 is 243 degrees and
        // 9923.2475 is 99 degrees, so both of those are not valid.
        QTest::newRow("on the globe")
            << QByteArray("$GPRMC,123519.000,A,3723.2475,N,17958.3416,W,10.0,84.4,230514,,,A*00") << true;
        QTest::newRow("longitude 243")
            << QByteArray("$GPRMC,123519.000,A,3723.2475,N,24316.3416,W,10.0,84.4,230514,,,A*00") << false;
        QTest::newRow("latitude 99")
            << QByteArray("$GPRMC,123519.000,A,9923.2475,S,12158.3416,W,10.0,84.4,230514,,,A*00") << false;
    }
    void theRecordersFixesOffTheGlobeAreNotValid() {
        QFETCH(QByteArray, sentence);
        QFETCH(bool, valid);
        RecordingOptions options;
        options.video_tracks.clear();
        options.sensor_samples = {{0, SensorSampleEncoder::gps(sentence)}};
        const QString path = m_dir.write(QStringLiteral("globe.mp4"), options);
        const TelemetryResult t = TelemetryReaderRegistry::nativeOnly().read(path);
        // Even off the globe the sentence yields one fix; only its validity differs.
        QCOMPARE(t.telemetry.fixes.size(), std::size_t(1));
        QCOMPARE(t.telemetry.fixes[0].isValid(), valid);
    }

    // A phone's motion track: 47 samples in one chunk, no GPS; it is not the recorder's.
    void aPhonesMotionTrackIsNotTakenForTheRecorders() {
        const QString path = realFile("android_mett.mp4");
        // realFile gives an empty path when the camera files are not present, and the test is then
        // skipped.
        if (path.isEmpty())
            QSKIP("the real camera files are not on this machine");
        SampleStore store;
        // In single-file mode the sensor reader finds no data track in this file.
        const SensorTrackReadResult r = SensorTrackReader::read(path, RecordingFileMode::SingleFile, store);
        QCOMPARE(r.status, SensorTrackStatus::NoDataTrack);
        PositionedFile file;
        QVERIFY(file.open(path));
        const Mp4Movie movie = Mp4Movie::read(file);
        const Mp4Track* mett = movie.trackWithEntry(IsoBox::fourcc("mett"));
        QVERIFY(mett);
        // The 'mett' table still yields all 47 samples, yet no reader finds GPS.
        QCOMPARE(Mp4SampleTable::read(file, *mett).size(), std::size_t(47));
        const TelemetryResult t = TelemetryReaderRegistry::nativeOnly().read(path);
        QVERIFY(!t.telemetry.hasGps());
    }
};

// QTEST_GUILESS_MAIN needs no GUI, and the .moc include serves the Q_OBJECT class declared in this
// .cpp.
QTEST_GUILESS_MAIN(TestMp4SampleTable)
#include "tst_mp4_sample_table.moc"
