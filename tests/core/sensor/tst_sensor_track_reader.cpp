#include "SensorFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/SensorTrackReader.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace trevano;
using namespace trevano::fixtures;

class TestSensorTrackReader : public QObject {
    Q_OBJECT

private:
    static constexpr std::uint32_t kPoisonedSlots = 200;
    QTemporaryDir m_dir;
    std::unique_ptr<SampleStore> m_store;

    // Marks every slot so the test sees which bytes the reader wrote.
    void poisonStore() {
        m_store->setSampleCount(kPoisonedSlots);
        for (std::size_t i = 0; i < m_store->slotCount(); ++i) {
            m_store->slot(i).data.fill(0xAA);
            m_store->slot(i).time_ms = 0xDEADBEEF;
        }
        m_store->setSampleCount(77);
    }

    SensorTrackReadResult read(const QString& path, RecordingFileMode mode = RecordingFileMode::TwoFile) {
        return SensorTrackReader::read(path, mode, *m_store);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
        m_store = std::make_unique<SampleStore>();
    }
    void init() { poisonStore(); }

    void interleavedSamplesLandInTheirSlots_data() {
        QTest::addColumn<int>("placement");
        QTest::addColumn<int>("offsets");
        QTest::newRow("moov after mdat, stco")
            << int(MoovPlacement::AfterMediaData) << int(ChunkOffsetTable::Stco);
        QTest::newRow("moov before mdat, stco")
            << int(MoovPlacement::BeforeMediaData) << int(ChunkOffsetTable::Stco);
        QTest::newRow("moov after mdat, co64")
            << int(MoovPlacement::AfterMediaData) << int(ChunkOffsetTable::Co64);
        QTest::newRow("moov before mdat, co64")
            << int(MoovPlacement::BeforeMediaData) << int(ChunkOffsetTable::Co64);
    }
    void interleavedSamplesLandInTheirSlots() {
        QFETCH(int, placement);
        QFETCH(int, offsets);
        RecordingOptions options = sensorOnly(interleaved(3));
        options.moov_placement = MoovPlacement(placement);
        options.chunk_offsets = ChunkOffsetTable(offsets);
        const QString path = write(m_dir, QStringLiteral("interleaved.mp4"), options);

        const SensorTrackReadResult r = read(path);
        QCOMPARE(r.status, SensorTrackStatus::Read);
        QCOMPARE(r.sample_count, 33u);
        QCOMPARE(m_store->sampleCount(), 33u);
        for (std::size_t i = 0; i < options.sensor_samples.size(); ++i) {
            const SensorSample& expected = options.sensor_samples[i];
            const auto& slot = m_store->slot(i);
            QCOMPARE(slot.time_ms, expected.time_ms);
            const std::size_t copied = expected.bytes[0] == 'G' ? 128 : 18;
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(slot.data.data()), qsizetype(copied)),
                     expected.bytes);
            // The rest of the slot is not written (a GPS sample fills its slot).
            if (copied < slot.data.size())
                QCOMPARE(slot.data[copied], std::uint8_t(0xAA));
        }
        QCOMPARE(m_store->slot(33).time_ms, 0xDEADBEEFu);
        // Only the movie box and the sample bytes are read.
        QVERIFY(r.bytes_read < r.file_size + 1);
    }

    void sampleTimesFromTheTimeTable_data() {
        QTest::addColumn<QList<quint32>>("times");
        QTest::addColumn<quint32>("timescale");
        QTest::newRow("one stts entry") << QList<quint32>{0, 100, 200, 300, 400} << 1000u;
        QTest::newRow("one stts entry, 90 kHz") << QList<quint32>{0, 100, 200, 300, 400} << 90000u;
        QTest::newRow("entry per sample") << QList<quint32>{0, 10, 30, 60, 100, 150} << 1000u;
        QTest::newRow("entry per sample, timescale 600") << QList<quint32>{0, 10, 30, 60, 100, 150} << 600u;
        QTest::newRow("equal start times") << QList<quint32>{0, 0, 50, 50, 100} << 1000u;
        QTest::newRow("single sample") << QList<quint32>{0} << 1000u;
    }
    void sampleTimesFromTheTimeTable() {
        QFETCH(QList<quint32>, times);
        QFETCH(quint32, timescale);
        std::vector<SensorSample> samples;
        for (quint32 t : times)
            samples.push_back({t, SensorSampleEncoder::gSensor(127, 127, 127)});
        RecordingOptions options = sensorOnly(samples);
        options.sensor_timescale = timescale;
        const QString path = write(m_dir, QStringLiteral("times.mp4"), options);

        const SensorTrackReadResult r = read(path);
        QCOMPARE(r.status, SensorTrackStatus::Read);
        QCOMPARE(r.data_timescale, timescale);
        for (qsizetype i = 0; i < times.size(); ++i)
            QCOMPARE(m_store->slot(std::size_t(i)).time_ms, times[i]);
        QCOMPARE(m_store->slot(std::size_t(times.size())).time_ms, 0xDEADBEEFu);
    }

    void millisecondsAreRoundedDown() {
        // 7 ticks per second: sample k starts at k ticks = floor(k * 1000 / 7) ms.
        std::vector<SensorSample> samples;
        for (int k = 0; k < 8; ++k)
            samples.push_back({std::uint32_t(k * 1000 / 7 + 1), SensorSampleEncoder::gSensor(1, 2, 3)});
        RecordingOptions options = sensorOnly(samples);
        options.sensor_timescale = 7;
        const QString path = write(m_dir, QStringLiteral("seven.mp4"), options);
        QCOMPARE(read(path).status, SensorTrackStatus::Read);
        for (int k = 0; k < 8; ++k)
            QCOMPARE(m_store->slot(std::size_t(k)).time_ms, std::uint32_t(k * 1000 / 7));
    }

    void twoVideoFlag_data() {
        QTest::addColumn<int>("video_tracks");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expected"); // -1: left as it was
        for (int tracks = 0; tracks <= 3; ++tracks) {
            QTest::addRow("%d video, single file", tracks)
                << tracks << int(RecordingFileMode::SingleFile) << (tracks == 2 ? 1 : 0);
            QTest::addRow("%d video, two files", tracks) << tracks << int(RecordingFileMode::TwoFile) << -1;
        }
    }
    void twoVideoFlag() {
        QFETCH(int, video_tracks);
        QFETCH(int, mode);
        QFETCH(int, expected);
        RecordingOptions options = sensorOnly(interleaved(1));
        options.duration_ms = 200;
        options.video_tracks.assign(std::size_t(video_tracks),
                                    VideoTrackOptions{32, 32, QStringLiteral("V")});
        const QString path = write(m_dir, QStringLiteral("tracks%1.mp4").arg(video_tracks), options);

        const SensorTrackReadResult r = read(path, RecordingFileMode(mode));
        QCOMPARE(r.status, SensorTrackStatus::Read); // the data track is read in both modes
        QCOMPARE(r.sample_count, 11u);
        QCOMPARE(r.video_tracks, video_tracks);
        QCOMPARE(r.two_video.has_value(), expected >= 0);
        if (expected >= 0)
            QCOMPARE(*r.two_video, expected == 1);
    }

    void boxNamesInsideMediaDataAreNotMistakenForBoxes() {
        // A GPS text holding box names lies in mdat before the movie box: a byte scan would
        // take it for the movie box and read a wrong table.
        std::vector<SensorSample> samples{
            {0, SensorSampleEncoder::gps("moov nmhd stco 0000 stts vmhd vmhd")},
            {100, SensorSampleEncoder::gSensor(191, 32, 127)},
        };
        const QString path = write(m_dir, QStringLiteral("names.mp4"), sensorOnly(samples));
        const SensorTrackReadResult r = read(path, RecordingFileMode::SingleFile);
        QCOMPARE(r.status, SensorTrackStatus::Read);
        QCOMPARE(r.sample_count, 2u);
        QCOMPARE(m_store->slot(0).data[0], std::uint8_t('G'));
        QCOMPARE(m_store->slot(1).data[1], std::uint8_t(191));
        QCOMPARE(m_store->slot(1).time_ms, 100u);
        QCOMPARE(r.two_video, std::optional<bool>(false));
    }

    void offsetsPastTheEndAreNotCopied() {
        // Movie box first, then the media cut short: the last samples' offsets lie past the
        // end of the file, or their bytes do.
        std::vector<SensorSample> samples;
        for (int i = 0; i < 6; ++i)
            samples.push_back({std::uint32_t(i * 100), i % 2 ? SensorSampleEncoder::gps("$GPRMC,,V")
                                                             : SensorSampleEncoder::gSensor(1, 2, 3)});
        RecordingOptions options = sensorOnly(samples);
        options.moov_placement = MoovPlacement::BeforeMediaData;
        const QString path = write(m_dir, QStringLiteral("cut.mp4"), options);
        QByteArray bytes = readAll(path);
        // Media data: M(18) G(128) M(18) G(128) M(18) G(128) = 456 bytes at the end.
        const qsizetype media = bytes.size() - 456;
        bytes.truncate(media + 18 + 128 + 18 + 100); // the second G loses its last 28 bytes
        writeAll(path, bytes);

        const SensorTrackReadResult r = read(path);
        QCOMPARE(r.status, SensorTrackStatus::Read);
        QCOMPARE(r.sample_count, 6u); // slots belong to the recording even when not copied
        QCOMPARE(m_store->slot(0).data[0], std::uint8_t('M'));
        QCOMPARE(m_store->slot(1).data[0], std::uint8_t('G'));
        QCOMPARE(m_store->slot(2).data[0], std::uint8_t('M'));
        QCOMPARE(m_store->slot(3).data[0], std::uint8_t(0xAA));
        QCOMPARE(m_store->slot(4).data[0], std::uint8_t(0xAA));
        QCOMPARE(m_store->slot(5).data[0], std::uint8_t(0xAA));
        QCOMPARE(m_store->slot(5).time_ms, 500u); // times come from the table, not the media
    }

    void otherKindBytesLeaveTheSlot() {
        std::vector<SensorSample> samples{{0, QByteArray("X-not-a-sample-----")},
                                          {100, SensorSampleEncoder::gSensor(5, 6, 7)}};
        const QString path = write(m_dir, QStringLiteral("other.mp4"), sensorOnly(samples));
        QCOMPARE(read(path).sample_count, 2u);
        QCOMPARE(m_store->slot(0).data[0], std::uint8_t(0xAA));
        QCOMPARE(m_store->slot(0).time_ms, 0u);
        QCOMPARE(m_store->slot(1).data[3], std::uint8_t(7));
    }

    // The store once held 11 200 slots and cut longer tracks there; every sample is read now.
    void everySampleOfALongTrackIsRead() {
        std::vector<SensorSample> samples;
        for (std::uint32_t i = 0; i < 12000; ++i)
            samples.push_back(
                {i * 10, SensorSampleEncoder::gSensor(std::uint8_t(i), std::uint8_t(i >> 8), 0)});
        const QString path = write(m_dir, QStringLiteral("many.mp4"), sensorOnly(samples));
        const SensorTrackReadResult r = read(path);
        QCOMPARE(r.chunk_offset_entries, 12000u);
        QCOMPARE(r.sample_count, 12000u);
        QCOMPARE(m_store->sampleCount(), 12000u);
        QVERIFY(m_store->slotCount() >= 12000u);
        for (const std::size_t i : {std::size_t(11199), std::size_t(11200), std::size_t(11999)}) {
            QCOMPARE(m_store->slot(i).time_ms, std::uint32_t(i * 10));
            QCOMPARE(m_store->slot(i).data[0], std::uint8_t('M'));
            QCOMPARE(m_store->slot(i).data[1], std::uint8_t(i));
            QCOMPARE(m_store->slot(i).data[2], std::uint8_t(i >> 8));
        }
    }

    void missingPiecesGiveAnEmptyTrack_data() {
        QTest::addColumn<QByteArray>("box"); // box to rename, empty: none
        QTest::addColumn<int>("sensor_track");
        QTest::addColumn<int>("status");
        QTest::newRow("no data track")
            << QByteArray() << int(SensorTrack::Absent) << int(SensorTrackStatus::NoDataTrack);
        QTest::newRow("no stco") << QByteArray("moov/trak/mdia/minf/stbl/stco") << int(SensorTrack::Present)
                                 << int(SensorTrackStatus::NoChunkOffsets);
        QTest::newRow("nmhd renamed") << QByteArray("moov/trak/mdia/minf/nmhd") << int(SensorTrack::Present)
                                      << int(SensorTrackStatus::NoDataTrack);
        QTest::newRow("no moov") << QByteArray("moov") << int(SensorTrack::Present)
                                 << int(SensorTrackStatus::Unreadable);
    }
    void missingPiecesGiveAnEmptyTrack() {
        QFETCH(QByteArray, box);
        QFETCH(int, sensor_track);
        QFETCH(int, status);
        RecordingOptions options = sensorOnly(interleaved(1));
        options.sensor_track = SensorTrack(sensor_track);
        const QString path = write(m_dir, QStringLiteral("missing.mp4"), options);
        if (!box.isEmpty()) {
            QByteArray bytes = readAll(path);
            const qsizetype at = findBox(bytes, box.constData());
            QVERIFY(at >= 0);
            bytes.replace(at + 4, 4, "free");
            writeAll(path, bytes);
        }
        const SensorTrackReadResult r = read(path);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.sample_count, 0u);
        QCOMPARE(m_store->sampleCount(), 0u);
    }

    void emptyChunkOffsetTable() {
        const QString path = write(m_dir, QStringLiteral("empty.mp4"), sensorOnly({}));
        const SensorTrackReadResult r = read(path);
        QCOMPARE(r.status, SensorTrackStatus::NoChunkOffsets);
        QCOMPARE(m_store->sampleCount(), 0u);
    }

    void unreadableFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("this is not a recording at all, nor an MP4 file\n");
        QTest::newRow("moov letters but no box") << QByteArray("\0\0\0\x04moovmoovmoov", 16);
    }
    void unreadableFiles() {
        QFETCH(QByteArray, content);
        const QString path = m_dir.filePath(QStringLiteral("bad.mp4"));
        writeAll(path, content);
        QCOMPARE(read(path).status, SensorTrackStatus::Unreadable);
        QCOMPARE(m_store->sampleCount(), 0u);
        QCOMPARE(read(m_dir.filePath(QStringLiteral("does-not-exist.mp4"))).status,
                 SensorTrackStatus::Unreadable);
    }

    // Hostile sizes and counts: the reader must finish, stay within the file and the store.
    void hostileTables_data() {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<int>("field"); // byte offset from the box start
        QTest::addColumn<quint32>("value");
        QTest::newRow("moov size huge") << QByteArray("moov") << 0 << 0xFFFFFFFFu;
        QTest::newRow("moov size 1, no room for largesize") << QByteArray("moov") << 0 << 1u;
        QTest::newRow("moov size 4") << QByteArray("moov") << 0 << 4u;
        QTest::newRow("moov size 0 (to the end)") << QByteArray("moov") << 0 << 0u;
        QTest::newRow("trak size huge") << QByteArray("moov/trak") << 0 << 0xFFFFFFF0u;
        QTest::newRow("stbl size 9") << QByteArray("moov/trak/mdia/minf/stbl") << 0 << 9u;
        QTest::newRow("stco count huge") << QByteArray("moov/trak/mdia/minf/stbl/stco") << 12 << 0xFFFFFFFFu;
        QTest::newRow("stco size huge") << QByteArray("moov/trak/mdia/minf/stbl/stco") << 0 << 0x7FFFFFFFu;
        QTest::newRow("stts count huge") << QByteArray("moov/trak/mdia/minf/stbl/stts") << 12 << 0xFFFFFFFFu;
        QTest::newRow("stts sample count huge")
            << QByteArray("moov/trak/mdia/minf/stbl/stts") << 16 << 0xFFFFFFFFu;
        QTest::newRow("stts delta huge") << QByteArray("moov/trak/mdia/minf/stbl/stts") << 20 << 0xFFFFFFFFu;
        QTest::newRow("mdhd timescale 0") << QByteArray("moov/trak/mdia/mdhd") << 20 << 0u;
        QTest::newRow("mdhd version 1, short") << QByteArray("moov/trak/mdia/mdhd") << 8 << 0x01000000u;
        QTest::newRow("stco entry past the end")
            << QByteArray("moov/trak/mdia/minf/stbl/stco") << 16 << 0xFFFFFFF0u;
    }
    void hostileTables() {
        QFETCH(QByteArray, box);
        QFETCH(int, field);
        QFETCH(quint32, value);
        RecordingOptions options = sensorOnly(interleaved(2));
        options.moov_placement = MoovPlacement::AfterMediaData;
        const QString path = write(m_dir, QStringLiteral("hostile.mp4"), options);
        QByteArray bytes = readAll(path);
        const qsizetype at = findBox(bytes, box.constData());
        QVERIFY(at >= 0);
        putBe32(bytes, at + field, value);
        writeAll(path, bytes);

        // A store of its own: its slots are what this file made the reader allocate.
        SampleStore store;
        const SensorTrackReadResult r = SensorTrackReader::read(path, RecordingFileMode::TwoFile, store);
        QVERIFY(std::uint64_t(r.sample_count) * 18 <= r.file_size);
        QVERIFY(std::uint64_t(store.slotCount()) * 18 <= r.file_size);
        QVERIFY(r.bytes_read <= 4 * r.file_size);
        QCOMPARE(store.sampleCount(), r.sample_count);
    }

    // A chunk offset table of 100 000 real entries in a file with room for a handful of
    // samples: the slots follow the room, not the table (nor its declared count).
    void aTableLargerThanItsFileHasRoomFor() {
        const auto box = [](const char* type, const QByteArray& payload) {
            QByteArray bytes(4, '\0');
            putBe32(bytes, 0, quint32(8 + payload.size()));
            return bytes + type + payload;
        };
        const QByteArray version_and_flags(4, '\0');
        constexpr int kEntries = 100000;
        const QByteArray sample = SensorSampleEncoder::gSensor(1, 2, 3);
        // moov > trak > mdia > minf > (nmhd, stbl > stco), then the media data.
        const qsizetype moov_size = 8 * 5 + (8 + 4) + (8 + 8 + 4 * kEntries);
        const quint32 sample_offset = quint32(moov_size + 8);
        QByteArray table = version_and_flags + QByteArray(4, '\0');
        putBe32(table, 4, kEntries);
        for (int i = 0; i < kEntries; ++i) {
            QByteArray entry(4, '\0');
            putBe32(entry, 0, sample_offset);
            table += entry;
        }
        const QByteArray moov =
            box("moov", box("trak", box("mdia", box("minf", box("nmhd", version_and_flags) +
                                                                box("stbl", box("stco", table))))));
        QCOMPARE(moov.size(), moov_size);
        const QString path = m_dir.filePath(QStringLiteral("big-table.mp4"));
        writeAll(path, moov + box("mdat", sample));

        SampleStore store;
        const SensorTrackReadResult r = SensorTrackReader::read(path, RecordingFileMode::TwoFile, store);
        QCOMPARE(r.status, SensorTrackStatus::Read);
        QCOMPARE(r.chunk_offset_entries, quint32(kEntries));
        const std::uint64_t outside_the_table = r.file_size - (8 + 4 * kEntries);
        QCOMPARE(r.sample_count, std::uint32_t(outside_the_table / 18));
        QVERIFY(r.sample_count < 10);
        QCOMPARE(store.slotCount(), std::size_t(r.sample_count));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(store.slot(0).data.data()), sample.size()), sample);
    }

    void onlyTheMovieBoxAndSamplesAreRead() {
        RecordingOptions options = sensorOnly(interleaved(4));
        options.duration_ms = 4000;
        options.video_tracks = {VideoTrackOptions{320, 240, QStringLiteral("FRONT")}};
        options.constant_rate_factor = 10; // a heavier video track
        const QString path = write(m_dir, QStringLiteral("video.mp4"), options);
        const SensorTrackReadResult r = read(path);
        QCOMPARE(r.status, SensorTrackStatus::Read);
        QCOMPARE(r.sample_count, 44u);
        QVERIFY2(r.bytes_read * 20 < r.file_size,
                 qPrintable(QStringLiteral("%1 of %2 bytes read").arg(r.bytes_read).arg(r.file_size)));
        QCOMPARE(r.movie_duration_ms, 4000u);
    }
};

QTEST_GUILESS_MAIN(TestSensorTrackReader)
#include "tst_sensor_track_reader.moc"
