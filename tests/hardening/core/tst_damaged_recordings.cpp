#include "DamagedRecordingCorpus.h"
#include "LibraryFixtures.h"

#include "core/library/FolderScanner.h"
#include "core/library/Library.h"
#include "core/library/LibraryRecordReader.h"
#include "core/sensor/SensorTrackExtractor.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trevano;
using namespace trevano::test;

Q_DECLARE_METATYPE(trevano::test::DamageOutcome)

// Every path of the core that reads recordings, over a card of damaged files: each one
// ends with a result or a reason, never a crash, a hang or a read beyond the file.
class TestDamagedRecordings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sensorExtractionEndsCleanly_data();
    void sensorExtractionEndsCleanly();
    void makeDbIndexesGoodRecordingsAndListsSkippedOnes();

private:
    QTemporaryDir dir_;
    QList<DamagedRecording> corpus_;
};

void TestDamagedRecordings::initTestCase() {
    QVERIFY(dir_.isValid());
    QString error;
    corpus_ = DamagedRecordingCorpus::write(dir_.filePath("card"), &error);
    QVERIFY2(!corpus_.isEmpty(), qPrintable(error));
}

void TestDamagedRecordings::sensorExtractionEndsCleanly_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<DamageOutcome>("outcome");
    QTest::addColumn<int>("mode");
    for (const DamagedRecording& item : corpus_) {
        QTest::newRow(qPrintable(item.label + " (two files)"))
            << item.path << item.outcome << int(RecordingFileMode::TwoFile);
        QTest::newRow(qPrintable(item.label + " (single file)"))
            << item.path << item.outcome << int(RecordingFileMode::SingleFile);
    }
}

void TestDamagedRecordings::sensorExtractionEndsCleanly() {
    QFETCH(QString, path);
    QFETCH(DamageOutcome, outcome);
    QFETCH(int, mode);

    auto data = std::make_unique<SensorData>();
    const SensorExtractionResult result =
        SensorTrackExtractor::extract(path, RecordingFileMode(mode), DecimalCommaMode::Point, *data);
    const SensorTrackReadResult& read = result.read;
    // Bounded by the file: whatever the boxes claim, nothing beyond it is read.
    QVERIFY2(read.bytes_read <= read.file_size,
             qPrintable(QStringLiteral("%1 bytes read of %2").arg(read.bytes_read).arg(read.file_size)));
    // However many samples a table claims, each needs room in the file.
    QVERIFY(std::uint64_t(read.sample_count) * 18 <= read.file_size);
    switch (outcome) {
    case DamageOutcome::Readable:
        QCOMPARE(result.outcome, SensorExtractionOutcome::Extracted);
        QCOMPARE(int(data->gsensor.size()), DamagedRecordingCorpus::kGoodGSensorSamples);
        QCOMPARE(int(data->gps.size()), DamagedRecordingCorpus::kGoodGpsSamples);
        break;
    case DamageOutcome::Unreadable:
        QCOMPARE(result.outcome, SensorExtractionOutcome::Unreadable);
        QCOMPARE(read.sample_count, 0u);
        QVERIFY(data->gsensor.empty());
        break;
    case DamageOutcome::MayBeRead:
        if (result.outcome == SensorExtractionOutcome::DecodeFailed)
            QVERIFY2(!result.error.isEmpty(), "a failed decoding must say why");
        // Whatever was kept came from the samples that were read: the recorder's data
        // track, or another camera's telemetry.
        QVERIFY(data->gsensor.size() + data->gps.size() <=
                read.sample_count + data->telemetry.fixes.size() + data->telemetry.acceleration.size());
        break;
    }
}

void TestDamagedRecordings::makeDbIndexesGoodRecordingsAndListsSkippedOnes() {
    const QString card = dir_.filePath("card");
    const FolderList records = FolderScanner::scan(card);
    QList<BuildEntry> entries;
    for (const auto& record : records)
        entries << BuildEntry{record.name, record.path, record.time, QString::number(record.size_bytes)};

    const QString database_path = dir_.filePath("blackbox.db");
    const BuildResult result =
        Library::build(database_path, entries, LibraryRecordReader::reader(RecordingFileMode::TwoFile));
    QCOMPARE(result.outcome, BuildResult::Outcome::Built);

    QStringList skipped;
    for (const SkippedRecording& item : result.skipped) {
        QVERIFY2(!item.reason.trimmed().isEmpty(), qPrintable(item.name));
        skipped << item.name;
    }
    QStringList indexed;
    for (const auto& recording : Library::open(database_path).allRecordings())
        indexed << recording.fname;
    QCOMPARE(int(indexed.size()), result.recordings);

    int listed = 0;
    for (const DamagedRecording& item : corpus_) {
        const QString name = QFileInfo(item.path).fileName();
        if (!item.listed) {
            QVERIFY2(!indexed.contains(name) && !skipped.contains(name), qPrintable(item.label));
            continue;
        }
        ++listed;
        // Each listed file ends up in exactly one of the two.
        QVERIFY2(indexed.contains(name) != skipped.contains(name), qPrintable(item.label));
        if (item.outcome == DamageOutcome::Readable) {
            QVERIFY2(indexed.contains(name), qPrintable(item.label));
            // Ten G-sensor samples and one valid fix.
            const qint64 count = test::sqliteCount(
                database_path, QStringLiteral("select count(*) from file_data where fname = ?;"), {name});
            QCOMPARE(count, qint64(DamagedRecordingCorpus::kGoodGSensorSamples +
                                   DamagedRecordingCorpus::kGoodGpsSamples));
        }
        if (item.outcome == DamageOutcome::Unreadable)
            QVERIFY2(skipped.contains(name), qPrintable(item.label));
    }
    QCOMPARE(int(entries.size()), listed);
}

QTEST_GUILESS_MAIN(TestDamagedRecordings)
#include "tst_damaged_recordings.moc"
