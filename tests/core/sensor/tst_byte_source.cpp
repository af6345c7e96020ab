#include "SensorFixtures.h"

#include "core/library/LibraryRecordReader.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/sensor/MemoryByteSource.h"
#include "core/sensor/PositionedFile.h"
#include "core/sensor/SensorTrackReader.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <span>

#include <sys/stat.h>

using namespace trevano;
using namespace trevano::fixtures;

// The two byte sources behind the sensor-track reader: a recording on disk and one in
// memory read the same, and a file that is not a regular file is refused with its reason,
// without ever waiting on it.
class TestByteSource : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    static std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
        return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    void memoryReadsLikeTheFile_data() {
        QTest::addColumn<int>("placement");
        QTest::addColumn<int>("offsets");
        QTest::addColumn<int>("mode");
        QTest::newRow("moov after mdat, stco, two files")
            << int(MoovPlacement::AfterMediaData) << int(ChunkOffsetTable::Stco)
            << int(RecordingFileMode::TwoFile);
        QTest::newRow("moov before mdat, co64, single file")
            << int(MoovPlacement::BeforeMediaData) << int(ChunkOffsetTable::Co64)
            << int(RecordingFileMode::SingleFile);
    }
    void memoryReadsLikeTheFile() {
        QFETCH(int, placement);
        QFETCH(int, offsets);
        QFETCH(int, mode);
        RecordingOptions options = sensorOnly(interleaved(3));
        options.moov_placement = MoovPlacement(placement);
        options.chunk_offsets = ChunkOffsetTable(offsets);
        options.video_tracks = {VideoTrackOptions{32, 32, QStringLiteral("FRONT")},
                                VideoTrackOptions{32, 32, QStringLiteral("REAR")}};
        options.duration_ms = 200;
        const QString path = write(m_dir, QStringLiteral("both.mp4"), options);
        const QByteArray bytes = readAll(path);

        SampleStore from_file;
        const SensorTrackReadResult f = SensorTrackReader::read(path, RecordingFileMode(mode), from_file);
        SampleStore from_memory;
        MemoryByteSource source(bytesOf(bytes));
        const SensorTrackReadResult m = SensorTrackReader::read(source, RecordingFileMode(mode), from_memory);

        QCOMPARE(m.status, SensorTrackStatus::Read);
        QCOMPARE(m.status, f.status);
        QCOMPARE(m.sample_count, 33u);
        QCOMPARE(m.sample_count, f.sample_count);
        QCOMPARE(m.two_video, f.two_video);
        QCOMPARE(m.video_tracks, 2);
        QCOMPARE(m.movie_duration_ms, f.movie_duration_ms);
        QCOMPARE(m.file_size, std::uint64_t(bytes.size()));
        QCOMPARE(m.bytes_read, f.bytes_read);
        QCOMPARE(m.bytes_read, source.bytesRead());
        QVERIFY(m.open_error.isEmpty());
        for (std::size_t i = 0; i < options.sensor_samples.size(); ++i) {
            QCOMPARE(from_memory.slot(i).time_ms, options.sensor_samples[i].time_ms);
            QCOMPARE(from_memory.slot(i).time_ms, from_file.slot(i).time_ms);
            QCOMPARE(from_memory.slot(i).data, from_file.slot(i).data);
        }
    }

    void memoryReadsStopAtTheEnd() {
        const QByteArray bytes("0123456789");
        MemoryByteSource source(bytesOf(bytes));
        QCOMPARE(source.size(), 10u);
        char buffer[16] = {};
        QCOMPARE(source.readAt(7, buffer, sizeof buffer), std::size_t(3));
        QCOMPARE(QByteArray(buffer, 3), QByteArray("789"));
        QCOMPARE(source.readAt(10, buffer, 1), std::size_t(0));
        QCOMPARE(source.readAt(~std::uint64_t(0), buffer, 1), std::size_t(0));
        QCOMPARE(source.readAt(0, buffer, 0), std::size_t(0));
        QCOMPARE(source.bytesRead(), 3u);
        MemoryByteSource empty({});
        QCOMPARE(empty.readAt(0, buffer, 1), std::size_t(0));
    }

    void openErrorsSayWhy_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QStringLiteral("missing") << PositionedFile::kNoSuchFile;
        QTest::newRow("folder") << QStringLiteral("folder") << PositionedFile::kFolder;
        QTest::newRow("pipe") << QStringLiteral("pipe") << PositionedFile::kNotRegularFile;
        QTest::newRow("device") << QStringLiteral("device") << PositionedFile::kNotRegularFile;
        QTest::newRow("regular file") << QStringLiteral("file") << QString();
    }
    void openErrorsSayWhy() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString path = m_dir.filePath(QStringLiteral("nothing.mp4"));
        if (kind == QLatin1String("folder")) {
            path = m_dir.path();
        } else if (kind == QLatin1String("pipe")) {
            path = m_dir.filePath(QStringLiteral("pipe"));
            QVERIFY(QFileInfo::exists(path) || ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/null");
        } else if (kind == QLatin1String("file")) {
            path = write(m_dir, QStringLiteral("file.mp4"), sensorOnly(interleaved(1)));
        }
        PositionedFile file;
        QCOMPARE(file.open(path), reason.isEmpty());
        QCOMPARE(file.openError(), reason);

        // The reader passes the reason on, and never waits on a pipe.
        QElapsedTimer timer;
        timer.start();
        SampleStore store;
        const SensorTrackReadResult r = SensorTrackReader::read(path, RecordingFileMode::TwoFile, store);
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(r.open_error, reason);
        QCOMPARE(r.status, reason.isEmpty() ? SensorTrackStatus::Read : SensorTrackStatus::Unreadable);
        if (!reason.isEmpty())
            QCOMPARE(r.sample_count, 0u);

        // So does the library build's pass, which leaves such a file out with that reason.
        const SampleRecords records = LibraryRecordReader::reader()(path);
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(records.readable, reason.isEmpty());
        if (kind == QLatin1String("folder"))
            QCOMPARE(records.error, QStringLiteral("it is a folder, not a file"));
        else
            QCOMPARE(records.error, reason);
    }
};

QTEST_GUILESS_MAIN(TestByteSource)
#include "tst_byte_source.moc"
