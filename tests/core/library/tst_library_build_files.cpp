#include "core/library/FolderScanner.h"
#include "core/library/LibraryBuilder.h"
#include "core/library/LibraryRecordReader.h"
#include "core/library/LibraryRepository.h"
#include "core/library/SqliteDatabase.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

// Ten G-sensor samples and one fix per second, as the recorder writes them.
std::vector<SensorSample> drive(int seconds, std::uint8_t x_count) {
    std::vector<SensorSample> samples;
    for (int s = 0; s < seconds; ++s) {
        for (int k = 0; k < 10; ++k) {
            const auto t = std::uint32_t(s * 1000 + k * 100);
            samples.push_back({t, SensorSampleEncoder::gSensor(x_count, 127, 191)});
            if (k == 0) {
                const char status = s == 0 ? 'V' : 'A'; // the receiver locks after a second
                samples.push_back({t + 50, SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(
                                               QDateTime(QDate(2014, 10, 23), QTime(12, 0, s), Qt::UTC),
                                               status, 37.5 + s * 0.001, 127.0 - s * 0.001, 10.0, 90.0))});
            }
        }
    }
    return samples;
}

void writeRecording(const QString& path, int seconds, std::uint8_t x_count, MoovPlacement placement) {
    QDir().mkpath(QFileInfo(path).path());
    RecordingOptions options;
    options.video_tracks.clear();
    options.sensor_samples = drive(seconds, x_count);
    options.moov_placement = placement;
    options.start_time = QDateTime(QDate(2014, 10, 23), QTime(12, 0, 0));
    QString error;
    QVERIFY2(RecordingWriter::writeFile(path, options, &error), qPrintable(error));
}

} // namespace

class TestLibraryBuildFiles : public QObject {
    Q_OBJECT
private slots:
    void buildsFromRecordedFiles();
};

void TestLibraryBuildFiles::buildsFromRecordedFiles() {
    QTemporaryDir dir;
    const QString card = dir.filePath("card");
    writeRecording(card + "/DCIM/rec_141023_120000_1.mp4", 3, 200, MoovPlacement::AfterMediaData);
    writeRecording(card + "/DCIM/evt/evt_141023_120500_1.mp4", 2, 127, MoovPlacement::BeforeMediaData);
    {
        // A recording cut short: no movie box at all.
        QFile broken(card + "/DCIM/emg_141023_121000_1.mp4");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, 'x'));
        broken.flush();
        QVERIFY(broken.setFileTime(QDateTime(QDate(2014, 10, 23), QTime(12, 10, 0)),
                                   QFileDevice::FileModificationTime));
    }
    const FolderList records = FolderScanner::scan(card);
    QCOMPARE(records.size(), 3);
    QList<BuildEntry> entries;
    for (const auto& record : records)
        entries << BuildEntry{record.name, record.path, record.time, QString::number(record.size_bytes)};

    const BuildResult result = LibraryBuilder(LibraryRecordReader::reader(RecordingFileMode::TwoFile))
                                   .build(dir.filePath("blackbox.db"), entries);
    QCOMPARE(result.recordings, 3);
    // 3 s: 30 'M' + 2 valid fixes; 2 s: 20 'M' + 1 valid fix. The 'V' fixes store nothing.
    QCOMPARE(result.samples, 53);
    QCOMPARE(result.unusable_samples, 2);
    // Only the movie box and the samples are read, never the whole file.
    qint64 total_size = 0;
    for (const auto& record : records)
        total_size += record.size_bytes;
    QVERIFY(result.bytes_read < total_size);

    SqliteDatabase database(dir.filePath("blackbox.db"), OpenMode::ExistingOnly);
    SqliteResultTable counts = database.query(QStringLiteral(
        "select fname, datatype, count(*), min(gx), max(gz), min(speed), min(latitude), max(longitude) "
        "from file_data group by fname, datatype order by fname, datatype;"));
    QStringList rows;
    for (; !counts.atEnd(); counts.next()) {
        QStringList cells;
        for (int column = 0; column < counts.columnCount(); ++column)
            cells << counts.text(column);
        rows << cells.join(' ');
    }
    QCOMPARE(rows, QStringList({"evt_141023_120500_1.mp4 G 1 0 0 11 37.501 126.999",
                                "evt_141023_120500_1.mp4 M 20 0 1.0079 0 0 0",
                                "rec_141023_120000_1.mp4 G 2 0 0 11 37.501 126.999",
                                "rec_141023_120000_1.mp4 M 30 1.1496 1.0079 0 0 0"}));
    SqliteResultTable info = database.query(
        QStringLiteral("select fname, ctime_date, ctime_time, evttype from file_info order by fname;"));
    QStringList recordings;
    for (; !info.atEnd(); info.next())
        recordings
            << QStringLiteral("%1 %2 %3 %4").arg(info.text(0), info.text(1), info.text(2), info.text(3));
    // Its row is still written, with no samples; times are the files' local modification times.
    QCOMPARE(recordings,
             QStringList({"emg_141023_121000_1.mp4 41935 43800 3", "evt_141023_120500_1.mp4 41935 43200 1",
                          "rec_141023_120000_1.mp4 41935 43200 0"}));
}

QTEST_GUILESS_MAIN(TestLibraryBuildFiles)
#include "tst_library_build_files.moc"
