#include "LibraryFixture.h"

#include "core/library/DatabaseError.h"
#include "core/library/LibraryLocation.h"
#include "core/library/LibraryRepository.h"
#include "core/library/LibrarySample.h"
#include "core/library/SqliteDatabase.h"
#include "core/library/SqliteTransaction.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace trevano;
using namespace trevano::test;

Q_DECLARE_METATYPE(std::optional<LibrarySample>)
Q_DECLARE_METATYPE(BuildResult::Outcome)

namespace {

// Every row of file_data as text, with SQLite's storage class, for exact comparisons.
QStringList dumpSamples(const QString& database_path) {
    SqliteDatabase database(database_path, OpenMode::ExistingOnly);
    SqliteStatement query = database.prepare(QStringLiteral(
        "select fname, datatype, gx, gy, gz, speed, latitude, longitude, typeof(gx), typeof(speed), "
        "typeof(latitude) from file_data order by rowid;"));
    QStringList rows;
    while (query.step()) {
        QStringList cells;
        for (int column = 0; column < query.columnCount(); ++column) {
            const SqlValue value = query.value(column);
            if (const auto* real = std::get_if<double>(&value))
                cells << QString::number(*real, 'g', 15);
            else
                cells << query.text(column);
        }
        rows << cells.join('|');
    }
    return rows;
}

QStringList dumpRecordings(const QString& database_path) {
    SqliteDatabase database(database_path, OpenMode::ExistingOnly);
    SqliteResultTable table = database.query(QStringLiteral(
        "select fname, ctime_date, ctime_time, size, path, evttype, typeof(ctime_date), typeof(size), "
        "typeof(evttype) from file_info order by fname;"));
    QStringList rows;
    for (; !table.atEnd(); table.next()) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells << table.text(column);
        rows << cells.join('|');
    }
    return rows;
}

} // namespace

class TestLibraryDatabase : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void decodesRecords_data();
    void decodesRecords();

    void databaseLayer();
    void closingRollsBackOpenTransaction();

    void buildWritesSchemaAndEncodings();
    void buildStoresSameValuesInDecimalCommaLocale();
    void buildThatReadsNothingKeepsLibrary_data();
    void buildThatReadsNothingKeepsLibrary();
    void buildThatReadsNothingCreatesNoLibrary();
    void sameNameTwiceKeepsTheFirstAndNamesBothFolders_data();
    void sameNameTwiceKeepsTheFirstAndNamesBothFolders();
    void failedBuildKeepsPreviousLibrary_data();
    void failedBuildKeepsPreviousLibrary();
    void damagedLibrary_data();
    void damagedLibrary();
    void damagedLibraryStaysWhenNothingIsRead();
    void libraryInUseSaysSo();
    void readOnlyLibrary_data();
    void readOnlyLibrary();
    void unreadableRecordingsAreSkippedWithReason();
    void buildReportsProgress();

private:
    QTemporaryDir dir_;
    QString database_path_;
    FakeRecordings recordings_;
};

void TestLibraryDatabase::init() {
    database_path_ = dir_.filePath(QStringLiteral("blackbox-%1.db").arg(QTest::currentTestFunction()));
    QFile::remove(database_path_);
    recordings_ = {};
    recordings_.records_by_name[QStringLiteral("evt_141023_123519_1.mp4")] = {
        gSensorRecord(127, 0, 255),
        validFix("3731.5000", 'S', "12658.3416", 'E', "10.0"),
        gpsRecord("$GPRMC,123520.000,V,,,,,,,231014,,,N*53\r\n"),
        gSensorRecord(191, 32, 128),
        QByteArray("X unknown kind"),
    };
    recordings_.records_by_name[QStringLiteral("rec_141023_090000_1.mp4")] = {
        validFix("3723.2475", 'N', "12158.3416", 'W', "55.3"),
    };
}

void TestLibraryDatabase::decodesRecords_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<std::optional<LibrarySample>>("expected");

    QTest::newRow("M 127 0 255") << gSensorRecord(127, 0, 255)
                                 << std::optional(
                                        LibrarySample{SampleType::GSensor, 0.0, -2.0, 2.0157, 0, 0, 0});
    QTest::newRow("M 191 32 128") << gSensorRecord(191, 32, 128)
                                  << std::optional(LibrarySample{SampleType::GSensor, 1.0079, -1.4961, 0.0157,
                                                                 0, 0, 0});
    // A zero axis byte does not hide the axes after it.
    QTest::newRow("M 0 200 100") << gSensorRecord(0, 200, 100)
                                 << std::optional(
                                        LibrarySample{SampleType::GSensor, -2.0, 1.1496, -0.4252, 0, 0, 0});
    QTest::newRow("G south east") << validFix("3731.5000", 'S', "12700.0000", 'E', "10.0")
                                  << std::optional(
                                         LibrarySample{SampleType::Gps, 0, 0, 0, 11, -37.525, 127.0});
    QTest::newRow("G north west") << validFix("3723.2475", 'N', "12158.3416", 'W', "55.3")
                                  << std::optional(LibrarySample{SampleType::Gps, 0, 0, 0, 63,
                                                                 37.3874583333333, -121.97236});
    // Empty pieces do not count, so the fields shift; CR and LF also split.
    QTest::newRow("G empty pieces dropped")
        << gpsRecord("$GPRMC,,123519,A,3700.0000,N\r\n,12700.0000,E,1.0,,")
        << std::optional(LibrarySample{SampleType::Gps, 0, 0, 0, 1, 37, 127});
    QTest::newRow("G not valid") << gpsRecord("$GPRMC,123520.000,V,3700.0000,N,12700.0000,E,1.0,0,231014")
                                 << std::optional<LibrarySample>();
    QTest::newRow("G garbage position")
        << validFix("37xx.0000", 'N', "12700.0000", 'E', "1.0") << std::optional<LibrarySample>();
    QTest::newRow("G too few pieces") << gpsRecord("$GPRMC,1,A,3700.0000") << std::optional<LibrarySample>();
    QTest::newRow("other kind") << QByteArray("Zabc") << std::optional<LibrarySample>();
    QTest::newRow("empty") << QByteArray() << std::optional<LibrarySample>();
}

void TestLibraryDatabase::decodesRecords() {
    QFETCH(QByteArray, record);
    QFETCH(std::optional<LibrarySample>, expected);
    const auto sample = LibrarySample::fromRecord(record);
    QCOMPARE(sample.has_value(), expected.has_value());
    if (!expected)
        return;
    QCOMPARE(sample->type, expected->type);
    QCOMPARE(sample->gx, expected->gx);
    QCOMPARE(sample->gy, expected->gy);
    QCOMPARE(sample->gz, expected->gz);
    QCOMPARE(sample->speed_mph, expected->speed_mph);
    QCOMPARE(sample->latitude, expected->latitude);
    QCOMPARE(sample->longitude, expected->longitude);
}

void TestLibraryDatabase::databaseLayer() {
    SqliteDatabase database(database_path_, OpenMode::CreateIfMissing);
    QVERIFY(!database.tableExists(QStringLiteral("file_info")));
    database.execute(QLatin1String(LibraryRepository::kCreateFileInfo));
    QVERIFY(database.tableExists(QStringLiteral("FILE_INFO")));

    // Values with quotes and SQL in them are data, nothing else.
    const QString hostile = QStringLiteral("a\"b'); DROP TABLE file_info; --.mp4");
    database.prepare(QStringLiteral("insert into file_info values (?,?,?,?,?,?);"))
        .bindAll({hostile, std::int64_t(1), std::int64_t(2), QStringLiteral("3"), QStringLiteral("/p"),
                  std::int64_t(0)})
        .run();
    SqliteResultTable table =
        database.query(QStringLiteral("select * from file_info where fname = ?;"), {hostile});
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.text(QStringLiteral("FNAME")), hostile);
    QCOMPARE(table.integer(QStringLiteral("ctime_date")), 1);
    QCOMPARE(table.columnIndex(QStringLiteral("nothing")), -1);

    SqliteTransaction transaction(database);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, SqliteTransaction{database});
    QVERIFY_THROWS_EXCEPTION(DatabaseError, database.execute(QStringLiteral("not sql")));
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             SqliteDatabase(dir_.filePath("missing.db"), OpenMode::ExistingOnly));
}

void TestLibraryDatabase::closingRollsBackOpenTransaction() {
    {
        SqliteDatabase database(database_path_, OpenMode::CreateIfMissing);
        database.execute(QStringLiteral("create table t (x INTEGER);"));
        database.execute(QStringLiteral("BEGIN;"));
        database.execute(QStringLiteral("insert into t values (1);"));
    }
    SqliteDatabase database(database_path_, OpenMode::ExistingOnly);
    QCOMPARE(database.query(QStringLiteral("select * from t;")).rowCount(), 0);
}

void TestLibraryDatabase::buildWritesSchemaAndEncodings() {
    LibraryBuilder builder(recordings_.reader());
    const BuildResult result =
        builder.build(database_path_, {entry(QStringLiteral("evt_141023_123519_1.mp4")),
                                       entry(QStringLiteral("rec_141023_090000_1.mp4"),
                                             QDateTime(QDate(1899, 12, 31), QTime(0, 1, 5)),
                                             QStringLiteral("/card/a\"quoted"))});
    QCOMPARE(result.outcome, BuildResult::Outcome::Built);
    QCOMPARE(result.recordings, 2);
    QCOMPARE(result.samples, 4);
    QCOMPARE(result.unusable_samples, 2);

    QCOMPARE(
        dumpRecordings(database_path_),
        QStringList({"evt_141023_123519_1.mp4|41935|45319|1048576|/card/DCIM|1|integer|text|integer",
                     // The start time in the name, not the file's time (1899-12-31 00:01:05).
                     "rec_141023_090000_1.mp4|41935|32400|1048576|/card/a\"quoted|0|integer|text|integer"}));
    QCOMPARE(dumpSamples(database_path_),
             QStringList({"evt_141023_123519_1.mp4|M|0|-2|2.0157|0|0|0|real|real|real",
                          "evt_141023_123519_1.mp4|G|0|0|0|11|-37.525|126.97236|real|real|real",
                          "evt_141023_123519_1.mp4|M|1.0079|-1.4961|0.0157|0|0|0|real|real|real",
                          "rec_141023_090000_1.mp4|G|0|0|0|63|37.3874583333333|-121.97236|real|real|real"}));

    // The exact schema, as the readers of the library expect it.
    SqliteDatabase database(database_path_, OpenMode::ExistingOnly);
    SqliteResultTable schema =
        database.query(QStringLiteral("select sql from sqlite_master where type = 'table' and name in ('file_data', "
                                      "'file_info') order by name;"));
    QCOMPARE(schema.text(0), QString::fromLatin1(LibraryRepository::kCreateFileData).chopped(1));
    schema.next();
    QCOMPARE(schema.text(0), QString::fromLatin1(LibraryRepository::kCreateFileInfo).chopped(1));
}

void TestLibraryDatabase::buildStoresSameValuesInDecimalCommaLocale() {
    LibraryBuilder builder(recordings_.reader());
    const QList<BuildEntry> entries{entry(QStringLiteral("evt_141023_123519_1.mp4")),
                                    entry(QStringLiteral("rec_141023_090000_1.mp4"))};
    builder.build(database_path_, entries);
    const QStringList point_rows = dumpSamples(database_path_);

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
    builder.build(database_path_, entries);
    QCOMPARE(dumpSamples(database_path_), point_rows);
}

void TestLibraryDatabase::buildThatReadsNothingKeepsLibrary_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("unreadable");
    QTest::addColumn<BuildResult::Outcome>("outcome");

    // MakeDB with no row checked, or a folder that holds no recording.
    QTest::newRow("nothing checked") << QStringList{} << QStringList{}
                                     << BuildResult::Outcome::NothingToBuild;
    // The card pulled out (or the folder moved away) after the scan: no file can be read.
    QTest::newRow("every recording gone") << QStringList{"rec_141023_090000_1.mp4", "evt_141023_123519_1.mp4"}
                                          << QStringList{"rec_141023_090000_1.mp4", "evt_141023_123519_1.mp4"}
                                          << BuildResult::Outcome::NothingRead;
}

void TestLibraryDatabase::buildThatReadsNothingKeepsLibrary() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, unreadable);
    QFETCH(BuildResult::Outcome, outcome);

    LibraryBuilder(recordings_.reader())
        .build(database_path_, {entry(QStringLiteral("evt_141023_123519_1.mp4")),
                                entry(QStringLiteral("rec_141023_090000_1.mp4"))});
    const QStringList recordings_before = dumpRecordings(database_path_);
    const QStringList samples_before = dumpSamples(database_path_);
    QCOMPARE(recordings_before.size(), 2);

    recordings_.unreadable = unreadable;
    QList<BuildEntry> entries;
    for (const auto& name : names)
        entries << entry(name);
    const BuildResult result = LibraryBuilder(recordings_.reader()).build(database_path_, entries);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.recordings, 0);
    // Why: every recording that was asked for is listed with its reason.
    QCOMPARE(result.skipped.size(), names.size());
    for (const SkippedRecording& skipped : result.skipped)
        QCOMPARE(skipped.reason, QStringLiteral("Permission denied"));
    QCOMPARE(dumpRecordings(database_path_), recordings_before);
    QCOMPARE(dumpSamples(database_path_), samples_before);
}

void TestLibraryDatabase::buildThatReadsNothingCreatesNoLibrary() {
    recordings_.unreadable = QStringList{"rec_141023_090000_1.mp4"};
    const BuildResult result = LibraryBuilder(recordings_.reader())
                                   .build(database_path_, {entry(QStringLiteral("rec_141023_090000_1.mp4"))});
    QCOMPARE(result.outcome, BuildResult::Outcome::NothingRead);
    QVERIFY(!QFileInfo::exists(database_path_));
    QVERIFY(!QFileInfo::exists(database_path_ + "-journal"));
}

void TestLibraryDatabase::sameNameTwiceKeepsTheFirstAndNamesBothFolders_data() {
    QTest::addColumn<QStringList>("folders"); // of rec_141023_090000_1.mp4, in list order
    QTest::addColumn<QStringList>("unreadable_folders");
    QTest::addColumn<QString>("indexed_from");

    // Two cars' cards, or a card and a copy of it, under the folder that was chosen.
    QTest::newRow("two folders") << QStringList{"/cards/car-a", "/cards/car-b"} << QStringList{}
                                 << "/cards/car-a";
    QTest::newRow("listed twice") << QStringList{"/cards/car-a", "/cards/car-a"} << QStringList{}
                                  << "/cards/car-a";
    // The first copy cannot be read: the second one is the one in the library.
    QTest::newRow("first copy unreadable") << QStringList{"/cards/car-a", "/cards/car-b", "/cards/car-c"}
                                           << QStringList{"/cards/car-a"} << "/cards/car-b";
}

void TestLibraryDatabase::sameNameTwiceKeepsTheFirstAndNamesBothFolders() {
    QFETCH(QStringList, folders);
    QFETCH(QStringList, unreadable_folders);
    QFETCH(QString, indexed_from);

    const QString name = QStringLiteral("rec_141023_090000_1.mp4");
    QList<BuildEntry> entries{entry(QStringLiteral("evt_141023_123519_1.mp4"))};
    for (const QString& folder : folders)
        entries << entry(name, QDateTime(QDate(2014, 10, 23), QTime(9, 0)), folder);
    const SampleRecordReader fake = recordings_.reader();
    const SampleRecordReader reader = [&](const QString& path) {
        if (unreadable_folders.contains(path.section('/', 0, -2)))
            return SampleRecords{false, QStringLiteral("Input/output error"), {}, 0};
        return fake(path);
    };
    const BuildResult result = LibraryBuilder(reader).build(database_path_, entries);
    QCOMPARE(result.outcome, BuildResult::Outcome::Built);
    QCOMPARE(result.recordings, 2);
    const QStringList recordings = dumpRecordings(database_path_);
    QCOMPARE(recordings.size(), 2);
    QVERIFY2(recordings[1].startsWith(name + "|") && recordings[1].contains("|" + indexed_from + "|"),
             qPrintable(recordings[1]));
    // Only the samples of the copy in the library: one fix.
    QCOMPARE(dumpSamples(database_path_).filter(name).size(), 1);

    // Every later copy is listed with both folders named.
    int duplicates = 0;
    for (const SkippedRecording& skipped : result.skipped) {
        if (unreadable_folders.contains(skipped.folder))
            continue;
        ++duplicates;
        QCOMPARE(skipped.name, name);
        QVERIFY2(skipped.reason.contains(indexed_from) && skipped.reason.contains(skipped.folder) &&
                     skipped.reason.contains("same name"),
                 qPrintable(skipped.reason));
    }
    QCOMPARE(duplicates, int(folders.size() - unreadable_folders.size() - 1));
}

void TestLibraryDatabase::failedBuildKeepsPreviousLibrary_data() {
    QTest::addColumn<int>("recordings_to_add");
    QTest::addColumn<QStringList>("unreadable");
    QTest::addColumn<QString>("message_part");

    // The disk fills up part-way: the file size limit makes every write past it fail.
    QTest::newRow("disk full") << 200 << QStringList{} << "could not be written";
    QTest::newRow("disk full, one unreadable")
        << 200 << QStringList{"rec_141023_090001_1.mp4"} << "could not be written";
}

void TestLibraryDatabase::failedBuildKeepsPreviousLibrary() {
    QFETCH(int, recordings_to_add);
    QFETCH(QStringList, unreadable);
    QFETCH(QString, message_part);

    LibraryBuilder(recordings_.reader())
        .build(database_path_, {entry(QStringLiteral("evt_141023_123519_1.mp4"))});
    const QStringList recordings_before = dumpRecordings(database_path_);
    const QStringList samples_before = dumpSamples(database_path_);
    QCOMPARE(samples_before.size(), 3);

    recordings_.unreadable = unreadable;
    QList<BuildEntry> entries;
    for (int i = 0; i < recordings_to_add; ++i) {
        const QString name = QStringLiteral("rec_141023_09%1_1.mp4").arg(i, 4, 10, QLatin1Char('0'));
        recordings_.records_by_name[name] = QList<QByteArray>(50, gSensorRecord(200, 100, 50));
        entries << entry(name);
    }
    // Writes past 64 KiB fail with "File too large", as on a full disk.
    struct rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString message;
    try {
        LibraryBuilder(recordings_.reader()).build(database_path_, entries);
    } catch (const LibraryBuildError& error) {
        message = error.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);
    QVERIFY2(message.contains(message_part), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(database_path_)), qPrintable(message));
    QCOMPARE(dumpRecordings(database_path_), recordings_before);
    QCOMPARE(dumpSamples(database_path_), samples_before);
}

void TestLibraryDatabase::damagedLibrary_data() {
    QTest::addColumn<QByteArray>("contents"); // empty: half of a real library

    QByteArray noise(64 * 1024, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("random bytes") << noise;
    QTest::newRow("library cut in half") << QByteArray();
    QTest::newRow("another program's database") << QByteArray("contacts");
    QTest::newRow("library tables without their columns") << QByteArray("file_info");
}

void TestLibraryDatabase::damagedLibrary() {
    QFETCH(QByteArray, contents);

    const QString folder = dir_.filePath(QStringLiteral("damaged-%1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString library = folder + "/blackbox.db";
    if (contents.isEmpty()) {
        QList<BuildEntry> entries;
        for (int i = 0; i < 100; ++i) {
            const QString name = QStringLiteral("rec_141023_09%1_1.mp4").arg(i, 4, 10, QLatin1Char('0'));
            recordings_.records_by_name[name] = QList<QByteArray>(40, gSensorRecord(200, 100, 50));
            entries << entry(name);
        }
        LibraryBuilder(recordings_.reader()).build(library, entries);
        QFile file(library);
        QVERIFY(file.resize(file.size() / 2));
    } else if (contents == "contacts" || contents == "file_info") {
        SqliteDatabase database(library, OpenMode::CreateIfMissing);
        if (contents == "contacts") {
            database.execute(QStringLiteral("create table contacts (name TEXT, phone TEXT);"));
        } else {
            database.execute(QStringLiteral("create table file_info (fname TEXT);"));
            database.execute(QStringLiteral("create table file_data (fname TEXT, value REAL);"));
        }
    } else {
        QFile file(library);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }
    const QByteArray original = [&] {
        QFile file(library);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!original.isEmpty());

    // Reading it says what is wrong in words, not in SQL.
    try {
        SqliteDatabase database(library, OpenMode::ExistingOnly);
        LibraryRepository repository(database);
        if (repository.requireLibraryTables())
            repository.recordings(SearchStatement::allRecordings());
        QFAIL("reading a damaged library should fail");
    } catch (const DatabaseError& error) {
        QCOMPARE(error.problem(), DatabaseProblem::Damaged);
        QVERIFY2(error.message().contains(QStringLiteral("The library %1 is damaged or not a Trevano library")
                                              .arg(QDir::toNativeSeparators(library))),
                 qPrintable(error.message()));
        QVERIFY2(!error.message().contains("select", Qt::CaseInsensitive), qPrintable(error.message()));
    }

    // Building moves it aside to a dated name, keeping every byte, and makes a new library.
    const BuildResult result = LibraryBuilder(recordings_.reader())
                                   .build(library, {entry(QStringLiteral("evt_141023_123519_1.mp4")),
                                                    entry(QStringLiteral("rec_141023_090000_1.mp4"))});
    QCOMPARE(result.outcome, BuildResult::Outcome::Built);
    QCOMPARE(result.recordings, 2);
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^%1\\.damaged-\\d{8}-\\d{6}$").arg(QRegularExpression::escape(library)))
                 .match(result.damaged_library_kept_as)
                 .hasMatch(),
             qPrintable(result.damaged_library_kept_as));
    QFile aside(result.damaged_library_kept_as);
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QVERIFY(aside.readAll() == original);
    QCOMPARE(dumpRecordings(library).size(), 2);
}

void TestLibraryDatabase::damagedLibraryStaysWhenNothingIsRead() {
    const QString folder = dir_.filePath(QStringLiteral("damaged-nothing-read"));
    QVERIFY(QDir().mkpath(folder));
    const QString library = folder + "/blackbox.db";
    const QByteArray noise(10000, char(0x5a));
    {
        QFile file(library);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(noise), noise.size());
    }
    recordings_.unreadable = QStringList{"rec_141023_090000_1.mp4"};
    const BuildResult result = LibraryBuilder(recordings_.reader())
                                   .build(library, {entry(QStringLiteral("rec_141023_090000_1.mp4"))});
    QCOMPARE(result.outcome, BuildResult::Outcome::NothingRead);
    QVERIFY(result.damaged_library_kept_as.isEmpty());
    // The damaged file is back where it was, every byte of it, and nothing else is left.
    QFile file(library);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == noise);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"blackbox.db"});
}

void TestLibraryDatabase::libraryInUseSaysSo() {
    LibraryBuilder(recordings_.reader())
        .build(database_path_, {entry(QStringLiteral("evt_141023_123519_1.mp4"))});
    const QStringList recordings_before = dumpRecordings(database_path_);
    QString message;
    {
        // Another program is writing to the library.
        SqliteDatabase other(database_path_, OpenMode::ExistingOnly);
        SqliteTransaction writing(other);
        try {
            LibraryBuilder(recordings_.reader())
                .build(database_path_, {entry(QStringLiteral("rec_141023_090000_1.mp4"))});
        } catch (const LibraryBuildError& error) {
            message = error.message();
        }
    }
    QCOMPARE(message,
             QStringLiteral("The library %1 is in use by another program (or another copy of this one); "
                            "close it and try again.")
                 .arg(QDir::toNativeSeparators(database_path_)));
    QCOMPARE(dumpRecordings(database_path_), recordings_before);
}

void TestLibraryDatabase::readOnlyLibrary_data() {
    QTest::addColumn<bool>("folder_read_only"); // else the file

    QTest::newRow("file") << false;
    QTest::newRow("folder") << true;
}

void TestLibraryDatabase::readOnlyLibrary() {
    QFETCH(bool, folder_read_only);

    const QString folder = dir_.filePath(QStringLiteral("read-only-%1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString library = folder + "/blackbox.db";
    LibraryBuilder(recordings_.reader()).build(library, {entry(QStringLiteral("evt_141023_123519_1.mp4"))});
    const QStringList recordings_before = dumpRecordings(library);
    QString message;
    {
        ReadOnlyPath read_only(folder_read_only ? folder : library);
        if (!read_only.ok())
            QSKIP(qPrintable("this file system cannot make a file read-only for root: " + read_only.error()));
        try {
            LibraryBuilder(recordings_.reader())
                .build(library, {entry(QStringLiteral("rec_141023_090000_1.mp4"))});
        } catch (const LibraryBuildError& error) {
            message = error.message();
        }
    }
    QCOMPARE(message,
             QStringLiteral("The library %1 is read-only: the file or its folder cannot be written, so "
                            "the library cannot be built there.")
                 .arg(QDir::toNativeSeparators(library)));
    QCOMPARE(dumpRecordings(library), recordings_before);
}

void TestLibraryDatabase::unreadableRecordingsAreSkippedWithReason() {
    recordings_.unreadable = QStringList{"rec_141023_090000_1.mp4"};
    const BuildResult result = LibraryBuilder(recordings_.reader())
                                   .build(database_path_, {entry(QStringLiteral("rec_141023_090000_1.mp4")),
                                                           entry(QStringLiteral("evt_141023_123519_1.mp4"))});
    QCOMPARE(result.outcome, BuildResult::Outcome::Built);
    QCOMPARE(result.recordings, 1);
    QCOMPARE(result.skipped.size(), 1);
    QCOMPARE(result.skipped[0].name, QStringLiteral("rec_141023_090000_1.mp4"));
    QCOMPARE(result.skipped[0].reason, QStringLiteral("Permission denied"));
    // The readable one is in the library with its samples; the skipped one has no row.
    const QStringList recordings = dumpRecordings(database_path_);
    QCOMPARE(recordings.size(), 1);
    QVERIFY2(recordings[0].contains("evt_141023_123519_1.mp4"), qPrintable(recordings[0]));
    QCOMPARE(dumpSamples(database_path_).size(), 3);
}

void TestLibraryDatabase::buildReportsProgress() {
    QStringList seen;
    LibraryBuilder(recordings_.reader())
        .build(database_path_,
               {entry(QStringLiteral("evt_141023_123519_1.mp4")),
                entry(QStringLiteral("rec_141023_090000_1.mp4"))},
               [&seen](int done, int total, const QString& name) {
                   seen << QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(name);
               });
    QCOMPARE(seen, QStringList({"0/2 evt_141023_123519_1.mp4", "1/2 rec_141023_090000_1.mp4"}));
}

QTEST_GUILESS_MAIN(TestLibraryDatabase)
#include "tst_library_database.moc"
