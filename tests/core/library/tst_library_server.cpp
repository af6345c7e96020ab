#include "LibraryFixture.h"
#include "PostgresCluster.h"

#include "core/library/Library.h"
#include "core/library/LibraryConnectionTest.h"
#include "core/library/LibraryRoles.h"
#include "core/library/server/ServerSchema.h"

#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace trevano;
using namespace trevano::test;

namespace {

QDateTime day(int d) {
    return QDateTime(QDate(2014, 10, d), QTime(10, 0, 0));
}

// count recordings "rec_1410DD_HHMM00_1.mp4", each with samples G-sensor samples and a
// valid fix every tenth sample.
FakeRecordings card(int count, int samples = 20) {
    FakeRecordings recordings;
    for (int r = 0; r < count; ++r) {
        QList<QByteArray> records;
        for (int s = 0; s < samples; ++s) {
            records << gSensorRecord(uchar(100 + (r + s) % 60), 127, 190);
            if (s % 10 == 0)
                records << validFix(QByteArray::number(3730 + r % 20) + ".0000", 'N', "12700.0000", 'E',
                                    "20.0");
        }
        recordings.records_by_name[QStringLiteral("rec_141023_%1_1.mp4").arg(100000 + r * 100)] = records;
    }
    return recordings;
}

QList<BuildEntry> entriesOf(const FakeRecordings& recordings,
                            const QString& folder = QStringLiteral("/card/DCIM")) {
    QStringList names = recordings.records_by_name.keys();
    names.sort();
    QList<BuildEntry> entries;
    for (const QString& name : names)
        entries << entry(name, day(23), folder);
    return entries;
}

} // namespace

// What only a library on a server does: it adds and never wipes, keeps vehicles apart,
// replaces a changed file, refuses in words what it must not do, says what is wrong with
// a connection, and keeps its roles to their rights. (What both stores do alike is in
// tst_library, a row per store.)
class TestLibraryServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void addsAndNeverWipes();
    void changedFileReplacesOnlyItsRows();
    void refusedIngestChangesNothing_data();
    void refusedIngestChangesNothing();
    void connectionTestSaysWhatIsWrong_data();
    void connectionTestSaysWhatIsWrong();
    void rolesKeepToTheirRights();
    void twoIngestsOfOneCardAtOnceAddItOnce();
    void rowsLieInTheirMonthsPartitions();
    void telemetryShiftOfAnOlderLibraryAndItsRoles();

private:
    QString newLibrary(const QString& name, bool with_postgis = true);
    qint64 count(const QString& database, const QString& sql) { return cluster_->count(database, sql); }

    std::unique_ptr<PostgresCluster> cluster_;
};

void TestLibraryServer::initTestCase() {
    if (!PostgresCluster::available())
        QSKIP(qPrintable(PostgresCluster::missingReason()));
    cluster_ = std::make_unique<PostgresCluster>();
    QVERIFY2(cluster_->ok(), qPrintable(cluster_->error()));
}

QString TestLibraryServer::newLibrary(const QString& name, bool with_postgis) {
    const QString failed = cluster_->createDatabase(name, with_postgis);
    if (!failed.isEmpty())
        qWarning("database %s not made: %s", qPrintable(name), qPrintable(failed));
    return cluster_->url(name);
}

void TestLibraryServer::addsAndNeverWipes() {
    const QString url = newLibrary(QStringLiteral("adds"));
    const FakeRecordings first = card(4);
    const FakeRecordings second = card(3, 30);
    BuildResult result = Library::build(url, entriesOf(first), first.reader(), BuildOptions{"bus 1", {}});
    QCOMPARE(result.recordings, 4);
    QCOMPARE(result.samples, qint64(4 * (20 + 2)));
    // Another vehicle's card with the same names: kept apart, nothing of bus 1 touched.
    result = Library::build(url, entriesOf(second), second.reader(), BuildOptions{"bus 2", {}});
    QCOMPARE(result.recordings, 3);
    // The first card again: nothing twice, nothing read.
    int reads = 0;
    FakeRecordings counting = first;
    const SampleRecordReader reader = [&reads, inner = first.reader()](const QString& path) {
        ++reads;
        return inner(path);
    };
    result = Library::build(url, entriesOf(first), reader, BuildOptions{"bus 1", {}});
    QCOMPARE(result.outcome, BuildResult::Outcome::Built);
    QCOMPARE(result.recordings, 0);
    QCOMPARE(result.already_in_library, 4);
    QCOMPARE(reads, 0);

    Library library = Library::open(url);
    QCOMPARE(library.recordingCount(), 7);
    QCOMPARE(library.sampleCount(), 4 * 22 + 3 * 33);
    QCOMPARE(library.vehicles(), QStringList({"bus 1", "bus 2"}));
    SearchCriteria bus_2;
    bus_2.vehicles = {QStringLiteral("bus 2")};
    QCOMPARE(library.search(bus_2).size(), 3);
    for (const LibraryRecording& recording : library.search(bus_2))
        QCOMPARE(recording.vehicle, QStringLiteral("bus 2"));
    QCOMPARE(library.ecoFigures({0.5, 0.5, 0.5}, {QStringLiteral("bus 1")}).fileCount(), 4);
    // Nothing to add leaves it as it was.
    QCOMPARE(Library::build(url, {}, first.reader(), BuildOptions{"bus 1", {}}).outcome,
             BuildResult::Outcome::NothingToBuild);
    QCOMPARE(count(QStringLiteral("adds"), QStringLiteral("select count(*) from trevano.samples")),
             4 * 20 + 3 * 30);
}

void TestLibraryServer::changedFileReplacesOnlyItsRows() {
    const QString url = newLibrary(QStringLiteral("changed"));
    const FakeRecordings before = card(3);
    QCOMPARE(Library::build(url, entriesOf(before), before.reader(), BuildOptions{"van", {}}).recordings, 3);
    // The second recording's file was written again: other size, other samples.
    FakeRecordings after = before;
    const QString changed = entriesOf(before)[1].name;
    after.records_by_name[changed] = {gSensorRecord(200, 200, 200),
                                      validFix("3800.0000", 'N', "12800.0000", 'E', "5.0")};
    QList<BuildEntry> entries = entriesOf(after);
    entries[1].size_text = QStringLiteral("4096");
    const BuildResult result = Library::build(url, entries, after.reader(), BuildOptions{"van", {}});
    QCOMPARE(result.recordings, 1);
    QCOMPARE(result.replaced, 1);
    QCOMPARE(result.already_in_library, 2);

    Library library = Library::open(url);
    QCOMPARE(library.recordingCount(), 3);
    QCOMPARE(library.sampleCount(), 2 * 22 + 2);
    SearchCriteria place;
    place.place = SearchPlace::circle(38.0, 128.0, 100);
    const QList<LibraryRecording> found = library.search(place);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].fname, changed);
    QCOMPARE(found[0].size, QStringLiteral("4096"));
    // Its old rows are gone, the others' untouched.
    QCOMPARE(count(QStringLiteral("changed"), QStringLiteral("select count(*) from trevano.fixes")),
             qint64(2 * 2 + 1));
    QCOMPARE(count(QStringLiteral("changed"),
                   QStringLiteral("select count(*) from trevano.recordings r where "
                                  "sample_count <> (select count(*) from trevano.samples "
                                  "s where s.recording_id = r.recording_id)")),
             qint64(0));
}

void TestLibraryServer::refusedIngestChangesNothing_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message"); // a part of the sentence

    QTest::newRow("no vehicle") << "no vehicle"
                                << "belongs to a vehicle: name the vehicle whose card this is";
    QTest::newRow("read-only role") << "viewer"
                                    << "Role alice may only read the library";
    QTest::newRow("read-only session")
        << "read-only session"
        << "takes no new recordings through this connection: the session is read-only";
    QTest::newRow("newer library")
        << "newer"
        << QStringLiteral("was made by a newer Trevano (its tables are of version 7; this Trevano knows "
                          "versions up to %1)")
               .arg(ServerSchema::kVersion);
    QTest::newRow("password in the address") << "password"
                                             << "The library address holds a password";
    QTest::newRow("role that may not create the tables")
        << "no tables"
        << "needs its tables created (version 1), and role alice may "
           "not make them";
}

void TestLibraryServer::refusedIngestChangesNothing() {
    QFETCH(QString, setup);
    QFETCH(QString, message);
    const QString database =
        QStringLiteral("refused_%1").arg(QTest::currentDataTag()).replace(' ', '_').replace('-', '_');
    const QString owner = newLibrary(database);
    const FakeRecordings recordings = card(2);
    if (setup != QLatin1String("no tables"))
        QCOMPARE(Library::build(owner, entriesOf(recordings), recordings.reader(), BuildOptions{"taxi 1", {}})
                     .recordings,
                 2);
    cluster_->exec(QStringLiteral("postgres"), QStringLiteral("create role alice login"));
    QString url = owner;
    BuildOptions options{"taxi 2", {}};
    if (setup == QLatin1String("no vehicle"))
        options.vehicle.clear();
    else if (setup == QLatin1String("viewer")) {
        QVERIFY(!LibraryRoles::create(owner, {}, {QStringLiteral("alice")}).isEmpty());
        url = cluster_->url(database, QStringLiteral("alice"));
    } else if (setup == QLatin1String("read-only session"))
        url += QStringLiteral("&options=-c%20default_transaction_read_only%3Don");
    else if (setup == QLatin1String("newer"))
        QCOMPARE(
            cluster_->exec(database, QStringLiteral("insert into trevano.schema_version (version, program) "
                                                    "values (7, 'a later Trevano')")),
            QString());
    else if (setup == QLatin1String("password"))
        url = QStringLiteral("postgresql://postgres:secret@/%1?host=%2").arg(database, cluster_->socketDir());
    else if (setup == QLatin1String("no tables"))
        url = cluster_->url(database, QStringLiteral("alice"));
    const qint64 before =
        count(database, QStringLiteral("select count(*) from pg_class c join pg_namespace n on "
                                       "n.oid = c.relnamespace where n.nspname = 'trevano'"));
    const qint64 rows_before = setup == QLatin1String("no tables")
                                   ? 0
                                   : count(database, QStringLiteral("select count(*) from trevano.samples"));
    try {
        Library::build(url, entriesOf(card(3)), card(3).reader(), options);
        QFAIL("the ingest was not refused");
    } catch (const LibraryBuildError& error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QCOMPARE(error.effect(), LibraryBuildError::Effect::LibraryUnchanged);
        QVERIFY2(!error.message().contains(QLatin1String("secret")), qPrintable(error.message()));
    }
    QCOMPARE(count(database, QStringLiteral("select count(*) from pg_class c join pg_namespace n on n.oid = "
                                            "c.relnamespace where n.nspname = 'trevano'")),
             before);
    if (setup != QLatin1String("no tables"))
        QCOMPARE(count(database, QStringLiteral("select count(*) from trevano.samples")), rows_before);
}

void TestLibraryServer::connectionTestSaysWhatIsWrong_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("sentence"); // a part of it

    QTest::newRow("no server") << "no server" << false << int(DatabaseProblem::Unreachable)
                               << "cannot be reached: no PostgreSQL server answers there";
    QTest::newRow("wrong database") << "wrong database" << false << int(DatabaseProblem::WrongDatabase)
                                    << "has no database of that name";
    QTest::newRow("no PostGIS")
        << "no postgis" << false << int(DatabaseProblem::NoPostgis)
        << "has no PostGIS. An administrator can add it with CREATE EXTENSION postgis";
    QTest::newRow("no permission") << "no permission" << false << int(DatabaseProblem::NoPermission)
                                   << "cannot be read by role mallory";
    QTest::newRow("unknown role") << "unknown role" << false << int(DatabaseProblem::NoPermission)
                                  << "does not let role nobody connect";
    QTest::newRow("wrong password") << "wrong password" << false << int(DatabaseProblem::WrongPassword)
                                    << "refused the password of role pat";
    QTest::newRow("no password found") << "no password" << false << int(DatabaseProblem::WrongPassword)
                                       << "asks for the password of role pat and none was found";
    QTest::newRow("right password") << "right password" << true << 0 << "may only search";
    QTest::newRow("empty database") << "empty" << true << 0 << "the database holds no library yet";
    QTest::newRow("owner") << "owner" << true << 0
                           << "a library of 2 recordings of 1 vehicles, which this connection "
                              "may search and add to";
    QTest::newRow("newer library") << "newer" << false << int(DatabaseProblem::NewerLibrary)
                                   << "was made by a newer Trevano";
    QTest::newRow("password in the address")
        << "password in address" << false << int(DatabaseProblem::BadAddress) << "holds a password";
}

void TestLibraryServer::connectionTestSaysWhatIsWrong() {
    QFETCH(QString, setup);
    QFETCH(bool, ok);
    QFETCH(int, problem);
    QFETCH(QString, sentence);

    static bool made = false;
    if (!made) {
        const QString owner = newLibrary(QStringLiteral("checked"));
        const FakeRecordings recordings = card(2);
        QCOMPARE(Library::build(owner, entriesOf(recordings), recordings.reader(), BuildOptions{"lorry", {}})
                     .recordings,
                 2);
        newLibrary(QStringLiteral("checked_empty"));
        newLibrary(QStringLiteral("checked_plain"), false);
        newLibrary(QStringLiteral("checked_newer"));
        QCOMPARE(Library::build(cluster_->url(QStringLiteral("checked_newer")), entriesOf(recordings),
                                recordings.reader(), BuildOptions{"lorry", {}})
                     .recordings,
                 2);
        cluster_->exec(
            QStringLiteral("checked_newer"),
            QStringLiteral("insert into trevano.schema_version (version, program) values (%1, 'next')")
                .arg(ServerSchema::kVersion + 1));
        cluster_->exec(QStringLiteral("postgres"),
                       QStringLiteral("create role mallory login; create role pat login "
                                      "password 'pat-pass-42'"));
        QVERIFY(!LibraryRoles::create(owner, {}, {QStringLiteral("pat")}).isEmpty());
        QVERIFY(cluster_->requirePassword(QStringLiteral("pat")));
        made = true;
    }
    QString url = cluster_->url(QStringLiteral("checked"));
    QByteArray password;
    if (setup == QLatin1String("no server"))
        url = QStringLiteral("postgresql:///checked?host=/nonexistent-trevano&port=5432");
    else if (setup == QLatin1String("wrong database"))
        url = cluster_->url(QStringLiteral("nothing_here"));
    else if (setup == QLatin1String("no postgis"))
        url = cluster_->url(QStringLiteral("checked_plain"));
    else if (setup == QLatin1String("no permission"))
        url = cluster_->url(QStringLiteral("checked"), QStringLiteral("mallory"));
    else if (setup == QLatin1String("unknown role"))
        url = cluster_->url(QStringLiteral("checked"), QStringLiteral("nobody"));
    else if (setup == QLatin1String("wrong password")) {
        url = cluster_->url(QStringLiteral("checked"), QStringLiteral("pat"));
        password = "nope-pass-17";
    } else if (setup == QLatin1String("no password")) {
        url = cluster_->url(QStringLiteral("checked"), QStringLiteral("pat"));
    } else if (setup == QLatin1String("right password")) {
        url = cluster_->url(QStringLiteral("checked"), QStringLiteral("pat"));
        password = "pat-pass-42";
    } else if (setup == QLatin1String("empty"))
        url = cluster_->url(QStringLiteral("checked_empty"));
    else if (setup == QLatin1String("newer"))
        url = cluster_->url(QStringLiteral("checked_newer"));
    else if (setup == QLatin1String("password in address"))
        url = QStringLiteral("postgresql://pat:pat-pass-42@/checked?host=%1").arg(cluster_->socketDir());

    // libpq's own sources of a password: PGPASSWORD here, and no password file.
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", "/nonexistent-trevano-pgpass");
    if (!password.isEmpty())
        qputenv("PGPASSWORD", password);
    const LibraryConnectionReport report = LibraryConnectionTest::run(url);
    qunsetenv("PGPASSWORD");
    qunsetenv("PGPASSFILE");

    QVERIFY2(report.sentence.contains(sentence), qPrintable(report.sentence));
    QCOMPARE(report.ok, ok);
    if (!ok)
        QCOMPARE(int(report.problem), problem);
    // Never the password, whatever went wrong.
    QVERIFY2(!report.sentence.contains(QLatin1String("-pass-")), qPrintable(report.sentence));
}

void TestLibraryServer::rolesKeepToTheirRights() {
    const QString owner = newLibrary(QStringLiteral("rights"));
    cluster_->exec(QStringLiteral("postgres"),
                   QStringLiteral("create role bob login; create role carol login"));
    const QStringList done = LibraryRoles::create(owner, {QStringLiteral("bob")}, {QStringLiteral("carol")});
    QVERIFY2(done.contains(QStringLiteral("role bob is a member of trevano_ingest")),
             qPrintable(done.join('\n')));
    // Twice is harmless.
    LibraryRoles::create(owner, {}, {});

    // The ingest role adds, and replaces a changed file's rows through the library's function.
    const QString as_bob = cluster_->url(QStringLiteral("rights"), QStringLiteral("bob"));
    FakeRecordings recordings = card(2);
    QCOMPARE(Library::build(as_bob, entriesOf(recordings), recordings.reader(), BuildOptions{"cab", {}})
                 .recordings,
             2);
    QList<BuildEntry> changed = entriesOf(recordings);
    changed[0].size_text = QStringLiteral("7");
    QCOMPARE(Library::build(as_bob, changed, recordings.reader(), BuildOptions{"cab", {}}).replaced, 1);
    // …but changes and deletes nothing by itself, and reads nothing outside the library.
    for (const char* statement :
         {"delete from trevano.recordings", "update trevano.recordings set fname = 'x'",
          "truncate trevano.samples", "delete from trevano.fixes", "drop table trevano.samples",
          "select * from pg_authid"})
        QVERIFY2(cluster_->exec(QStringLiteral("rights"), QLatin1String(statement), QStringLiteral("bob"))
                         .contains(QLatin1String("must be owner")) ||
                     cluster_->exec(QStringLiteral("rights"), QLatin1String(statement), QStringLiteral("bob"))
                         .contains(QLatin1String("permission denied")),
                 statement);
    // The viewer reads only.
    const QString as_carol = cluster_->url(QStringLiteral("rights"), QStringLiteral("carol"));
    QCOMPARE(Library::open(as_carol).recordingCount(), 2);
    QCOMPARE(Library::open(as_carol).tracks().size(), 2);
    QVERIFY(cluster_
                ->exec(QStringLiteral("rights"), QStringLiteral("select trevano.ensure_months(now(), now())"),
                       QStringLiteral("carol"))
                .contains(QLatin1String("permission denied")));
    QVERIFY(cluster_
                ->exec(QStringLiteral("rights"),
                       QStringLiteral("insert into trevano.vehicles (name) values ('x')"),
                       QStringLiteral("carol"))
                .contains(QLatin1String("permission denied")));
    QCOMPARE(count(QStringLiteral("rights"), QStringLiteral("select count(*) from trevano.recordings")),
             qint64(2));
}

void TestLibraryServer::twoIngestsOfOneCardAtOnceAddItOnce() {
    const QString url = newLibrary(QStringLiteral("together"));
    const FakeRecordings shared = card(60, 40);
    const FakeRecordings other = card(30, 40);
    BuildResult first, second, third;
    QString failure;
    {
        const auto ingest = [&](BuildResult* result, const FakeRecordings& recordings, const char* vehicle) {
            try {
                *result = Library::build(url, entriesOf(recordings), recordings.reader(),
                                         BuildOptions{vehicle, {}});
            } catch (const LibraryBuildError& error) {
                failure = error.message();
            }
        };
        std::thread a(ingest, &first, std::cref(shared), "bus 7");
        std::thread b(ingest, &second, std::cref(shared), "bus 7");
        std::thread c(ingest, &third, std::cref(other), "bus 8");
        a.join();
        b.join();
        c.join();
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Each recording of the shared card was added by exactly one of the two.
    QCOMPARE(first.recordings + second.recordings, 60);
    QCOMPARE(first.already_in_library + second.already_in_library, 60);
    QCOMPARE(third.recordings, 30);
    QCOMPARE(count(QStringLiteral("together"), QStringLiteral("select count(*) from trevano.recordings")),
             qint64(90));
    QCOMPARE(count(QStringLiteral("together"), QStringLiteral("select count(*) from trevano.samples")),
             qint64(90 * 40));
    QCOMPARE(count(QStringLiteral("together"), QStringLiteral("select count(*) from trevano.fixes")),
             qint64(90 * 4));
}

void TestLibraryServer::rowsLieInTheirMonthsPartitions() {
    const QString url = newLibrary(QStringLiteral("months"));
    // Fixes of 31 October and 1 November (UTC), and a recording without GPS time in December.
    FakeRecordings recordings;
    recordings.records_by_name[QStringLiteral("rec_141031_235959_1.mp4")] = {
        gpsRecord("$GPRMC,235959.000,A,3730.0000,N,12700.0000,E,10.0,84.4,311014,,,A*6A\r\n"),
        gSensorRecord(1, 2, 3)};
    recordings.records_by_name[QStringLiteral("rec_141101_000001_1.mp4")] = {
        gpsRecord("$GPRMC,000001.000,A,3730.0000,N,12700.0000,E,10.0,84.4,011114,,,A*6A\r\n")};
    recordings.records_by_name[QStringLiteral("rec_141224_120000_1.mp4")] = {gSensorRecord(1, 2, 3)};
    QList<BuildEntry> entries = entriesOf(recordings);
    entries[2].time = QDateTime(QDate(2014, 12, 24), QTime(12, 0), Qt::UTC);
    QCOMPARE(Library::build(url, entries, recordings.reader(), BuildOptions{"bus", {}}).recordings, 3);
    QCOMPARE(cluster_->rows(
                 QStringLiteral("months"),
                 QStringLiteral("select c.relname from pg_inherits i join pg_class c on c.oid = i.inhrelid "
                                "where i.inhparent = 'trevano.fixes'::regclass order by 1")),
             QStringList({"fixes_2014_10", "fixes_2014_11", "fixes_2014_12"}));
    QCOMPARE(count(QStringLiteral("months"), QStringLiteral("select count(*) from trevano.fixes_2014_10")),
             qint64(1));
    QCOMPARE(count(QStringLiteral("months"), QStringLiteral("select count(*) from trevano.fixes_2014_11")),
             qint64(1));
    QCOMPARE(count(QStringLiteral("months"), QStringLiteral("select count(*) from trevano.samples_2014_12")),
             qint64(1));
    // The vehicle is in every row and in every table's key.
    QCOMPARE(
        cluster_->rows(QStringLiteral("months"),
                       QStringLiteral("select count(*) from information_schema.columns where table_schema = "
                                      "'trevano' and table_name in ('recordings', 'fixes', 'samples') and "
                                      "column_name = 'vehicle_id' and is_nullable = 'NO'")),
        QStringList{"3"});
}

// A library made before telemetry shifts and driving events is brought up to date on opening; the ingest role
// keeps shifts through the library's function, the viewer role may not, and no shift beyond
// ten minutes can be stored.
void TestLibraryServer::telemetryShiftOfAnOlderLibraryAndItsRoles() {
    const QString owner = newLibrary(QStringLiteral("shifts"));
    const FakeRecordings recordings = card(2);
    QCOMPARE(
        Library::build(owner, entriesOf(recordings), recordings.reader(), BuildOptions{"cab", {}}).recordings,
        2);
    QCOMPARE(
        cluster_->exec(QStringLiteral("shifts"),
                       QStringLiteral("drop table trevano.driving_events; alter table trevano.recordings drop "
                                      "column events_found; drop function trevano.claim_recording(text, text, "
                                      "text, text, bigint, timestamp, integer, integer, smallint, timestamptz, "
                                      "timestamptz, smallint, integer, integer, real, integer, integer, integer, "
                                      "geography, boolean); alter table trevano.recordings drop column "
                                      "telemetry_shift_ms; drop "
                                      "function trevano.set_telemetry_shift(text, text, text, integer); "
                                      "delete from trevano.schema_version where version >= 2")),
        QString());
    const QString file = QStringLiteral("/card/DCIM/rec_141023_100000_1.mp4");
    {
        Library library = Library::open(owner);
        QCOMPARE(count(QStringLiteral("shifts"),
                       QStringLiteral("select max(version) from trevano.schema_version")),
                 qint64(ServerSchema::kVersion));
        QCOMPARE(library.telemetryShift(file).value_or(-1), 0);
        QVERIFY(library.setTelemetryShift(file, 1500));
    }
    cluster_->exec(QStringLiteral("postgres"),
                   QStringLiteral("create role dave login; create role erin login"));
    LibraryRoles::create(owner, {QStringLiteral("dave")}, {QStringLiteral("erin")});
    Library as_dave = Library::open(cluster_->url(QStringLiteral("shifts"), QStringLiteral("dave")));
    QCOMPARE(as_dave.telemetryShift(file).value_or(-1), 1500);
    QVERIFY(as_dave.setTelemetryShift(file, -700));
    Library as_erin = Library::open(cluster_->url(QStringLiteral("shifts"), QStringLiteral("erin")));
    QCOMPARE(as_erin.telemetryShift(file).value_or(-1), -700);
    bool refused = false;
    try {
        as_erin.setTelemetryShift(file, 100);
    } catch (const DatabaseError& error) {
        refused = true;
        QCOMPARE(int(error.problem()), int(DatabaseProblem::NoPermission));
    }
    QVERIFY(refused);
    QCOMPARE(Library::open(owner).telemetryShift(file).value_or(-1), -700);
    QVERIFY(cluster_
                ->exec(QStringLiteral("shifts"),
                       QStringLiteral("update trevano.recordings set telemetry_shift_ms = 600100"))
                .contains(QLatin1String("recordings_telemetry_shift_range")));
}

QTEST_GUILESS_MAIN(TestLibraryServer)
#include "tst_library_server.moc"
