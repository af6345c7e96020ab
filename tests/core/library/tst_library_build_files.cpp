#include "core/library/FolderScanner.h"
#include "core/library/LibraryBuilder.h"
#include "core/library/LibraryDate.h"
#include "core/library/LibraryRecordReader.h"
#include "core/library/LibraryRepository.h"
#include "core/library/SearchStatement.h"
#include "core/library/SqliteDatabase.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace trevano;

Q_DECLARE_METATYPE(BuildResult::Outcome)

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

QList<BuildEntry> entriesOf(const FolderList& records) {
    QList<BuildEntry> entries;
    for (const auto& record : records)
        entries << BuildEntry{record.name, record.path, record.time, QString::number(record.size_bytes)};
    return entries;
}

BuildResult buildFrom(const QList<BuildEntry>& entries, const QString& database_path) {
    return LibraryBuilder(LibraryRecordReader::reader(RecordingFileMode::TwoFile))
        .build(database_path, entries);
}

qint64 recordingCount(const QString& database_path) {
    SqliteDatabase database(database_path, OpenMode::ExistingOnly);
    return database.query(QStringLiteral("select count(*) from file_info;")).integer(0);
}

// Renames a file to a name made of raw bytes, as a card written by another system can hold.
bool renameToBytes(const QString& from, const QByteArray& to) {
    return std::rename(QFile::encodeName(from).constData(), to.constData()) == 0;
}

} // namespace

class TestLibraryBuildFiles : public QObject {
    Q_OBJECT
private slots:
    void buildsFromRecordedFiles();
    void rebuildThatReadsNothingKeepsLibrary_data();
    void rebuildThatReadsNothingKeepsLibrary();
    void namesThatAreNotUtf8AreListedWithReason();
    void sameNameOnTwoCardsIndexesTheFirst();
    void libraryDateComesFromTheName_data();
    void libraryDateComesFromTheName();
    void anotherMakesCardBuildsItsRows_data();
    void anotherMakesCardBuildsItsRows();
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
    QCOMPARE(result.recordings, 2);
    // The one cut short is left out, and the result says why.
    QCOMPARE(result.skipped.size(), 1);
    QCOMPARE(result.skipped[0].name, QStringLiteral("emg_141023_121000_1.mp4"));
    QVERIFY2(result.skipped[0].reason.contains("moov"), qPrintable(result.skipped[0].reason));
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
    // Times are the start times in the names (both files were written at 12:00:00).
    QCOMPARE(recordings,
             QStringList({"evt_141023_120500_1.mp4 41935 43500 1", "rec_141023_120000_1.mp4 41935 43200 0"}));
}

void TestLibraryBuildFiles::rebuildThatReadsNothingKeepsLibrary_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<BuildResult::Outcome>("outcome");

    QTest::newRow("card moved away after the scan") << "vanished" << BuildResult::Outcome::NothingRead;
    QTest::newRow("empty folder or mount point") << "empty" << BuildResult::Outcome::NothingToBuild;
    // Tests run as root, and chmod 000 does not stop root from reading a folder: a path that
    // is a file is the folder that cannot be read here.
    QTest::newRow("folder that cannot be read") << "file" << BuildResult::Outcome::NothingToBuild;
}

void TestLibraryBuildFiles::rebuildThatReadsNothingKeepsLibrary() {
    QFETCH(QString, how);
    QFETCH(BuildResult::Outcome, outcome);

    QTemporaryDir dir;
    const QString database_path = dir.filePath("blackbox.db");
    writeRecording(dir.filePath("card/rec_141023_120000_1.mp4"), 1, 200, MoovPlacement::AfterMediaData);
    writeRecording(dir.filePath("card/evt_141023_120500_1.mp4"), 1, 200, MoovPlacement::AfterMediaData);
    QCOMPARE(buildFrom(entriesOf(FolderScanner::scan(dir.filePath("card"))), database_path).recordings, 2);

    const QString again = dir.filePath("again");
    QStringList unreadable_folders;
    FolderList records;
    if (how == QLatin1String("vanished")) {
        writeRecording(again + "/rec_141024_120000_1.mp4", 1, 200, MoovPlacement::AfterMediaData);
        records = FolderScanner::scan(again, &unreadable_folders);
        QCOMPARE(records.size(), 1);
        QVERIFY(QDir().rename(again, dir.filePath("moved-away")));
    } else if (how == QLatin1String("empty")) {
        QVERIFY(QDir().mkpath(again));
        records = FolderScanner::scan(again, &unreadable_folders);
    } else {
        QFile file(again);
        QVERIFY(file.open(QIODevice::WriteOnly));
        records = FolderScanner::scan(again, &unreadable_folders);
        // The scan says why it found nothing.
        QCOMPARE(unreadable_folders.size(), 1);
        QVERIFY2(unreadable_folders[0].startsWith(again + ": ") &&
                     unreadable_folders[0].contains("directory"),
                 qPrintable(unreadable_folders[0]));
    }

    const BuildResult result = buildFrom(entriesOf(records), database_path);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.recordings, 0);
    QCOMPARE(result.skipped.size(), records.size());
    for (const SkippedRecording& skipped : result.skipped)
        QVERIFY2(!skipped.reason.isEmpty(), qPrintable(skipped.name));
    QCOMPARE(recordingCount(database_path), 2);
}

void TestLibraryBuildFiles::namesThatAreNotUtf8AreListedWithReason() {
    QTemporaryDir dir;
    const QString card = dir.filePath("card");
    writeRecording(card + "/rec_141023_120000_1.mp4", 1, 200, MoovPlacement::AfterMediaData);
    // A name in Latin-1 ("\xe9" is not UTF-8), and a folder named so.
    writeRecording(card + "/plain-name.mp4", 1, 200, MoovPlacement::AfterMediaData);
    QVERIFY(renameToBytes(card + "/plain-name.mp4",
                          QFile::encodeName(card) + "/rec_141023_120100_1_caf\xe9.mp4"));
    writeRecording(card + "/plain-folder/evt_141023_120200_1.mp4", 1, 200, MoovPlacement::AfterMediaData);
    QVERIFY(renameToBytes(card + "/plain-folder", QFile::encodeName(card) + "/Fahrzeug-\xe4"));

    QStringList unreadable_folders;
    const FolderList records = FolderScanner::scan(card, &unreadable_folders);
    QVERIFY(unreadable_folders.isEmpty());
    QStringList listed;
    for (const auto& record : records)
        listed << QDir(record.path).filePath(record.name).mid(card.size() + 1);
    listed.sort();
    // Listed, shown with the replacement character.
    QCOMPARE(listed,
             QStringList({QStringLiteral("Fahrzeug-\uFFFD/evt_141023_120200_1.mp4"),
                          "rec_141023_120000_1.mp4", QStringLiteral("rec_141023_120100_1_caf\uFFFD.mp4")}));

    const BuildResult result = buildFrom(entriesOf(records), dir.filePath("blackbox.db"));
    QCOMPARE(result.outcome, BuildResult::Outcome::Built);
    QCOMPARE(result.recordings, 1);
    QCOMPARE(result.skipped.size(), 2);
    for (const SkippedRecording& skipped : result.skipped)
        QVERIFY2(skipped.reason.contains("not valid UTF-8"), qPrintable(skipped.reason));
    QCOMPARE(recordingCount(dir.filePath("blackbox.db")), 1);
}

void TestLibraryBuildFiles::sameNameOnTwoCardsIndexesTheFirst() {
    QTemporaryDir dir;
    const QString cards = dir.filePath("cards");
    writeRecording(cards + "/car-a/rec_141023_120000_1.mp4", 2, 200, MoovPlacement::AfterMediaData);
    writeRecording(cards + "/car-a/evt_141023_120500_1.mp4", 1, 200, MoovPlacement::AfterMediaData);
    writeRecording(cards + "/car-b/rec_141023_120000_1.mp4", 1, 127, MoovPlacement::AfterMediaData);
    const FolderList records = FolderScanner::scan(cards);
    QCOMPARE(records.size(), 3);
    QString first_folder, later_folder;
    for (const auto& record : records)
        if (record.name == QLatin1String("rec_141023_120000_1.mp4"))
            (first_folder.isEmpty() ? first_folder : later_folder) = record.path;

    const BuildResult result = buildFrom(entriesOf(records), dir.filePath("blackbox.db"));
    QCOMPARE(result.outcome, BuildResult::Outcome::Built);
    QCOMPARE(result.recordings, 2);
    QCOMPARE(result.skipped.size(), 1);
    QCOMPARE(result.skipped[0].name, QStringLiteral("rec_141023_120000_1.mp4"));
    QCOMPARE(result.skipped[0].folder, later_folder);
    QVERIFY2(result.skipped[0].reason.contains(first_folder) &&
                 result.skipped[0].reason.contains(later_folder),
             qPrintable(result.skipped[0].reason));
    SqliteDatabase database(dir.filePath("blackbox.db"), OpenMode::ExistingOnly);
    QCOMPARE(database
                 .query(QStringLiteral("select path from file_info where fname = ?;"),
                        {SqlValue(QStringLiteral("rec_141023_120000_1.mp4"))})
                 .text(0),
             first_folder);
}

void TestLibraryBuildFiles::libraryDateComesFromTheName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("stored"); // invalid: the file's time, that is today

    QTest::newRow("recorder's name") << "rec_230514_173005_1.mp4"
                                     << QDateTime(QDate(2023, 5, 14), QTime(17, 30, 5));
    QTest::newRow("last second of a year")
        << "emg_231231_235959_1.mp4" << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59));
    QTest::newRow("name without time") << "myrec.mp4" << QDateTime();
    QTest::newRow("no such day in the name") << "rec_230230_120000_1.mp4" << QDateTime();
    QTest::newRow("no such time in the name") << "rec_230514_250000_1.mp4" << QDateTime();
    QTest::newRow("digits of a longer number") << "rec_1230514_173005_1.mp4" << QDateTime();
}

void TestLibraryBuildFiles::libraryDateComesFromTheName() {
    QFETCH(QString, name);
    QFETCH(QDateTime, stored);

    // A card copied without its file times: every file says it was written today.
    QTemporaryDir dir;
    const QString path = dir.filePath("card/DCIM/" + name);
    writeRecording(path, 1, 127, MoovPlacement::BeforeMediaData);
    const QDateTime now = QDateTime::currentDateTime();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(now, QFileDevice::FileModificationTime));
    }
    const QDateTime expected = stored.isValid() ? stored : now;

    const FolderList records = FolderScanner::scan(dir.filePath("card"));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].time.date(), now.date()); // the list shows the file's time
    const QString database_path = dir.filePath("blackbox.db");
    QCOMPARE(buildFrom(entriesOf(records), database_path).recordings, 1);

    SqliteDatabase database(database_path, OpenMode::ExistingOnly);
    LibraryRepository repository(database);
    const QList<LibraryRecording> all = repository.recordings(SearchStatement::allRecordings());
    QCOMPARE(all.size(), 1);
    QCOMPARE(LibraryDate::dateOfDay(all[0].ctime_date), expected.date());
    QCOMPARE(all[0].ctime_time, LibraryDate::secondsOfDay(expected.time()));

    // The date search finds it on that day and no other.
    const auto foundOn = [&repository](QDate day) {
        SearchCriteria criteria;
        criteria.date_filter = true;
        criteria.from = day;
        criteria.to = day;
        return repository.recordings(SearchStatement::build(criteria)).size();
    };
    QCOMPARE(foundOn(expected.date()), 1);
    if (stored.isValid())
        QCOMPARE(foundOn(now.date()), 0);
}

void TestLibraryBuildFiles::anotherMakesCardBuildsItsRows_data() {
    QTest::addColumn<QString>("front"); // relative to the card; a rear view is written beside it
    QTest::addColumn<QString>("rear");
    QTest::addColumn<int>("evttype");
    QTest::addColumn<QDateTime>("stored");

    QTest::newRow("novatek normal") << "DCIM/Movie/2023_0514_173005_001F.MP4"
                                    << "DCIM/Movie/2023_0514_173005_002R.MP4" << 0
                                    << QDateTime(QDate(2023, 5, 14), QTime(17, 30, 5));
    QTest::newRow("novatek event") << "DCIM/Movie/RO/2023_0514_173100_003F.MP4"
                                   << "DCIM/Movie/RO/2023_0514_173101_004R.MP4" << 1
                                   << QDateTime(QDate(2023, 5, 14), QTime(17, 31, 0));
    QTest::newRow("novatek parking") << "DCIM/Movie/Parking/2023_1231_235959_005A.MP4"
                                     << "DCIM/Movie/Parking/2023_1231_235959_006B.MP4" << 0
                                     << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59));
    QTest::newRow("blackvue manual") << "BlackVue/Record/20230514_173005_MF.mp4"
                                     << "BlackVue/Record/20230514_173005_MR.mp4" << 3
                                     << QDateTime(QDate(2023, 5, 14), QTime(17, 30, 5));
    QTest::newRow("thinkware event") << "evt_rec/REC_2023_05_14_17_30_05_F.MP4"
                                     << "evt_rec/REC_2023_05_14_17_30_05_R.MP4" << 1
                                     << QDateTime(QDate(2023, 5, 14), QTime(17, 30, 5));
    QTest::newRow("tesla saved") << "TeslaCam/SavedClips/2023-05-14_17-31-00/2023-05-14_17-30-05-front.mp4"
                                 << "TeslaCam/SavedClips/2023-05-14_17-31-00/2023-05-14_17-30-05-back.mp4"
                                 << 1 << QDateTime(QDate(2023, 5, 14), QTime(17, 30, 5));
}

void TestLibraryBuildFiles::anotherMakesCardBuildsItsRows() {
    QFETCH(QString, front);
    QFETCH(QString, rear);
    QFETCH(int, evttype);
    QFETCH(QDateTime, stored);

    // Copied without its file times: the date can only come from the name.
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString& file : {front, rear}) {
        const QString path = dir.filePath("card/" + file);
        writeRecording(path, 1, 127, MoovPlacement::BeforeMediaData);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadWrite));
        QVERIFY(written.setFileTime(now, QFileDevice::FileModificationTime));
    }

    const FolderList records = FolderScanner::scan(dir.filePath("card"));
    QCOMPARE(records.size(), 1); // the front view; the rear view is reached from it
    QCOMPARE(records[0].name, QFileInfo(front).fileName());
    const QString database_path = dir.filePath("blackbox.db");
    QCOMPARE(buildFrom(entriesOf(records), database_path).recordings, 1);

    SqliteDatabase database(database_path, OpenMode::ExistingOnly);
    LibraryRepository repository(database);
    const QList<LibraryRecording> all = repository.recordings(SearchStatement::allRecordings());
    QCOMPARE(all.size(), 1);
    QCOMPARE(all[0].fname, QFileInfo(front).fileName());
    QCOMPARE(all[0].evttype, evttype);
    QCOMPARE(LibraryDate::dateOfDay(all[0].ctime_date), stored.date());
    QCOMPARE(all[0].ctime_time, LibraryDate::secondsOfDay(stored.time()));
    QCOMPARE(RecordingName::listKindOfEventType(all[0].evttype), records[0].kind);
}

QTEST_GUILESS_MAIN(TestLibraryBuildFiles)
#include "tst_library_build_files.moc"
