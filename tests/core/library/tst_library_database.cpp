#include "LibraryFixture.h"

#include "core/library/DatabaseError.h"
#include "core/library/LibraryLocation.h"
#include "core/library/LibraryRepository.h"
#include "core/library/LibrarySample.h"
#include "core/library/SqliteDatabase.h"
#include "core/library/SqliteTransaction.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;
using namespace trevano::test;

Q_DECLARE_METATYPE(std::optional<LibrarySample>)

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
    void buildWithNothingCheckedEmptiesLibrary();
    void failedBuildKeepsPreviousLibrary_data();
    void failedBuildKeepsPreviousLibrary();
    void buildReportsProgress();
    void libraryLivesBesideTheProgramWhenWritable();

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

    QCOMPARE(dumpRecordings(database_path_),
             QStringList({"evt_141023_123519_1.mp4|41935|45319|1048576|/card/DCIM|1|integer|text|integer",
                          "rec_141023_090000_1.mp4|1|65|1048576|/card/a\"quoted|0|integer|text|integer"}));
    QCOMPARE(dumpSamples(database_path_),
             QStringList({"evt_141023_123519_1.mp4|M|0|-2|2.0157|0|0|0|real|real|real",
                          "evt_141023_123519_1.mp4|G|0|0|0|11|-37.525|126.97236|real|real|real",
                          "evt_141023_123519_1.mp4|M|1.0079|-1.4961|0.0157|0|0|0|real|real|real",
                          "rec_141023_090000_1.mp4|G|0|0|0|63|37.3874583333333|-121.97236|real|real|real"}));

    // The exact schema, as the readers of the library expect it.
    SqliteDatabase database(database_path_, OpenMode::ExistingOnly);
    SqliteResultTable schema =
        database.query(QStringLiteral("select sql from sqlite_master where type = 'table' order by name;"));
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

void TestLibraryDatabase::buildWithNothingCheckedEmptiesLibrary() {
    LibraryBuilder builder(recordings_.reader());
    builder.build(database_path_, {entry(QStringLiteral("evt_141023_123519_1.mp4"))});
    QCOMPARE(dumpRecordings(database_path_).size(), 1);
    const BuildResult result = builder.build(database_path_, {});
    QCOMPARE(result.outcome, BuildResult::Outcome::NothingToBuild);
    QVERIFY(dumpRecordings(database_path_).isEmpty());
    QVERIFY(dumpSamples(database_path_).isEmpty());
}

void TestLibraryDatabase::failedBuildKeepsPreviousLibrary_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("unreadable");
    QTest::addColumn<QString>("message_part");

    QTest::newRow("same name twice") << QStringList{"rec_141023_090000_1.mp4", "rec_141023_090000_1.mp4"}
                                     << QStringList{} << "UNIQUE";
    QTest::newRow("unreadable file") << QStringList{"rec_141023_090000_1.mp4", "evt_141023_123519_1.mp4"}
                                     << QStringList{"evt_141023_123519_1.mp4"} << "Cannot read";
}

void TestLibraryDatabase::failedBuildKeepsPreviousLibrary() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, unreadable);
    QFETCH(QString, message_part);

    LibraryBuilder(recordings_.reader())
        .build(database_path_, {entry(QStringLiteral("evt_141023_123519_1.mp4"))});
    const QStringList recordings_before = dumpRecordings(database_path_);
    const QStringList samples_before = dumpSamples(database_path_);
    QCOMPARE(samples_before.size(), 3);

    recordings_.unreadable = unreadable;
    QList<BuildEntry> entries;
    for (const auto& name : names)
        entries << entry(name);
    try {
        LibraryBuilder(recordings_.reader()).build(database_path_, entries);
        QFAIL("the build should have failed");
    } catch (const LibraryBuildError& error) {
        QVERIFY2(error.message().contains(message_part), qPrintable(error.message()));
    }
    QCOMPARE(dumpRecordings(database_path_), recordings_before);
    QCOMPARE(dumpSamples(database_path_), samples_before);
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

void TestLibraryDatabase::libraryLivesBesideTheProgramWhenWritable() {
    QCOMPARE(LibraryLocation::databasePath(dir_.path()), dir_.filePath(QStringLiteral("blackbox.db")));
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral("probe")),
             QStringList());
    // A program folder that cannot be written (here: one that does not exist) sends the
    // library to the user's data folder.
    QStandardPaths::setTestModeEnabled(true);
    const QString fallback = LibraryLocation::dataFolder(dir_.filePath(QStringLiteral("no/such/folder")));
    QCOMPARE(fallback, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QVERIFY(QFileInfo(fallback).isDir());
}

QTEST_GUILESS_MAIN(TestLibraryDatabase)
#include "tst_library_database.moc"
