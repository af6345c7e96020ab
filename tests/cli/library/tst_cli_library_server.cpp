#include "CliRun.h"
#include "PostgresCluster.h"

#include "core/library/server/ServerSchema.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;
using test::CliRun;
using test::PostgresCluster;

namespace {

CliRun cli(const QStringList& arguments, int timeout_ms = 120000) {
    test::CliOptions options;
    options.timeout_ms = timeout_ms;
    return test::runCli(arguments, options);
}

// count recordings of seconds each on a card: ten G-sensor samples and one fix a second,
// named and timed from 2014-10-23 09:00 on, a minute apart.
void writeCard(const QString& folder, int count, int seconds, double latitude = 37.5) {
    QDir().mkpath(folder);
    const QDateTime first(QDate(2014, 10, 23), QTime(9, 0, 0), Qt::UTC);
    for (int r = 0; r < count; ++r) {
        const QDateTime start = first.addSecs(60 * r);
        RecordingOptions options;
        options.video_tracks.clear();
        for (int s = 0; s < seconds; ++s) {
            for (int k = 0; k < 10; ++k)
                options.sensor_samples.push_back(
                    {std::uint32_t(s * 1000 + k * 100),
                     SensorSampleEncoder::gSensor(std::uint8_t(100 + (s + k) % 50), 127, 190)});
            options.sensor_samples.push_back(
                {std::uint32_t(s * 1000 + 50),
                 SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(start.addSecs(s), 'A', latitude,
                                                                           127.0 + s * 1e-4, 30.0, 90))});
        }
        std::sort(options.sensor_samples.begin(), options.sensor_samples.end(),
                  [](const SensorSample& a, const SensorSample& b) { return a.time_ms < b.time_ms; });
        options.start_time = start;
        QString error;
        const QString name =
            QStringLiteral("rec_%1_1.mp4").arg(start.toString(QStringLiteral("yyMMdd_HHmmss")));
        if (!RecordingWriter::writeFile(QDir(folder).filePath(name), options, &error))
            qFatal("card not written: %s", qPrintable(error));
    }
}

int printedCount(const QString& out, const QString& label) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^%1: (\\d+)$").arg(label), QRegularExpression::MultilineOption)
            .match(out);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

// The command line on a library kept on a real PostgreSQL + PostGIS server: what only a
// server does, and what happens when things go wrong there — an ingest killed mid-card,
// the server stopped mid-search, two ingests at once, a role that may only read, a
// library of a newer version, a read replica.
class TestCliLibraryServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // First, while the cluster is small: the replica copies all of it.
    void replicaFollowsAndRefusesIngest();
    void indexNeedsAVehicle();
    void passwordInTheAddressIsRefused();
    void indexTwiceAddsNothing();
    void vehiclesEcoAndCheck();
    void pathMapShowsThisComputersPaths();
    void readOnlyRoleCannotIndex();
    void newerLibraryIsRefused();
    void ingestKilledMidCardIsCompletedByTheNextRun();
    void twoIngestersAtOnce();
    void serverStoppedMidSearch();

private:
    QString newLibrary(const QString& name);
    qint64 count(const QString& database, const QString& sql) { return cluster_->count(database, sql); }
    // Recordings whose stored rows do not add up to the counts their row holds.
    qint64 partRecordings(const QString& database) {
        return count(database,
                     QStringLiteral("select count(*) from trevano.recordings r where r.sample_count <> "
                                    "(select count(*) from trevano.samples s where s.vehicle_id = "
                                    "r.vehicle_id and s.recording_id = r.recording_id) or r.fix_count <> "
                                    "(select count(*) from trevano.fixes f where f.vehicle_id = "
                                    "r.vehicle_id and f.recording_id = r.recording_id)"));
    }

    QTemporaryDir dir_;
    QString card_; // 3 recordings of 5 s
    std::unique_ptr<PostgresCluster> cluster_;
};

void TestCliLibraryServer::initTestCase() {
    if (!PostgresCluster::available())
        QSKIP(qPrintable(PostgresCluster::missingReason()));
    QVERIFY(dir_.isValid());
    cluster_ = std::make_unique<PostgresCluster>();
    QVERIFY2(cluster_->ok(), qPrintable(cluster_->error()));
    card_ = dir_.filePath(QStringLiteral("card"));
    writeCard(card_, 3, 5);
}

QString TestCliLibraryServer::newLibrary(const QString& name) {
    const QString failed = cluster_->createDatabase(name);
    if (!failed.isEmpty())
        qWarning("%s", qPrintable(failed));
    return cluster_->url(name);
}

void TestCliLibraryServer::indexNeedsAVehicle() {
    const QString url = newLibrary(QStringLiteral("no_vehicle"));
    const CliRun run = cli({"index", card_, "--db", url});
    QCOMPARE(run.exit_code, 2);
    QVERIFY2(run.err.contains("belongs to a vehicle: add --vehicle NAME"), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("The library %1 was left as it was.").arg(url)),
             qPrintable(run.err));
    QCOMPARE(count(QStringLiteral("no_vehicle"),
                   QStringLiteral("select count(*) from pg_namespace where nspname = "
                                  "'trevano'")),
             qint64(0));
}

void TestCliLibraryServer::passwordInTheAddressIsRefused() {
    const QString url =
        QStringLiteral("postgresql://postgres:hunter2@/fleet?host=%1").arg(cluster_->socketDir());
    for (const QStringList& arguments :
         {QStringList{"index", card_, "--db", url, "--vehicle", "van"}, QStringList{"search", "--db", url},
          QStringList{"kml", "--db", url, "-o", dir_.filePath("x.kml")},
          QStringList{"check-library", "--db", url}}) {
        const CliRun run = cli(arguments);
        QVERIFY2(run.exit_code != 0, qPrintable(arguments.first()));
        QVERIFY2(run.err.contains("holds a password"), qPrintable(run.err));
        QVERIFY2(!(run.out + run.err).contains("hunter2"), qPrintable(run.err));
    }
}

void TestCliLibraryServer::indexTwiceAddsNothing() {
    const QString url = newLibrary(QStringLiteral("twice"));
    CliRun run = cli({"index", card_, "--db", url, "--vehicle", "van 1"});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QCOMPARE(printedCount(run.out, "recordings"), 3);
    QCOMPARE(printedCount(run.out, "samples"), 3 * 55);
    run = cli({"index", card_, "--db", url, "--vehicle", "van 1"});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QCOMPARE(printedCount(run.out, "recordings"), 0);
    QCOMPARE(printedCount(run.out, "already in the library"), 3);
    // The same card as another vehicle's is another vehicle's recordings.
    run = cli({"index", card_, "--db", url, "--vehicle", "van 2"});
    QCOMPARE(printedCount(run.out, "recordings"), 3);
    QCOMPARE(count(QStringLiteral("twice"), QStringLiteral("select count(*) from trevano.samples")),
             qint64(6 * 50));

    run = cli({"search", "--db", url, "--vehicle", "van 2"});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    // vehicle, path, start (the GPS time of the first fix less its offset, UTC).
    QCOMPARE(lines[0],
             QStringLiteral("van 2\t%1/rec_141023_090000_1.mp4\t2014-10-23T08:59:59.950Z").arg(card_));
}

void TestCliLibraryServer::vehiclesEcoAndCheck() {
    const QString url = newLibrary(QStringLiteral("reports"));
    QCOMPARE(cli({"index", card_, "--db", url, "--vehicle", "bus 9"}).exit_code, 0);
    QCOMPARE(cli({"index", card_, "--db", url, "--vehicle", "bus 10"}).exit_code, 0);
    CliRun run = cli({"vehicles", "--db", url});
    QCOMPARE(run.out, QStringLiteral("bus 10\nbus 9\n"));

    run = cli({"eco", "--db", url, "--vehicle", "bus 9"});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("Total File Count:3"), qPrintable(run.out));
    run = cli({"eco", "--db", url});
    QVERIFY2(run.out.contains("Total File Count:6"), qPrintable(run.out));
    run = cli({"eco", "--db", url, "--vehicle", "tram"});
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains("of those vehicles"), qPrintable(run.err));

    run = cli({"check-library", "--db", url});
    QCOMPARE(run.exit_code, 0);
    QVERIFY2(run.out.contains("a library of 6 recordings of 2 vehicles"), qPrintable(run.out));
    run = cli({"check-library", "--db", cluster_->url("nowhere")});
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains("has no database of that name"), qPrintable(run.err));
}

void TestCliLibraryServer::pathMapShowsThisComputersPaths() {
    const QString url = newLibrary(QStringLiteral("shared"));
    // This computer mounts the shared folder /srv/fleet at the test's folder.
    const QString rule = QStringLiteral("/srv/fleet=%1").arg(dir_.path());
    CliRun run = cli({"index", card_, "--db", url, "--vehicle", "bus", "--path-map", rule});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QCOMPARE(cluster_->rows(QStringLiteral("shared"),
                            QStringLiteral("select distinct path from trevano.recordings")),
             QStringList{"/srv/fleet/card"});
    run = cli({"search", "--db", url});
    QVERIFY2(run.out.contains("\t/srv/fleet/card/rec_141023_090000_1.mp4\t"), qPrintable(run.out));

    QFile::rename(card_ + "/rec_141023_090100_1.mp4", card_ + "/moved.mp4");
    run = cli({"search", "--db", url, "--path-map", rule});
    QFile::rename(card_ + "/moved.mp4", card_ + "/rec_141023_090100_1.mp4");
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("\t%1/rec_141023_090000_1.mp4\t").arg(card_)),
             qPrintable(run.out));
    // The one not found says which path was tried.
    QCOMPARE(run.err.count("not reachable"), 1);
    QVERIFY2(run.err.contains(QStringLiteral("tried %1/rec_141023_090100_1.mp4").arg(card_)),
             qPrintable(run.err));
}

void TestCliLibraryServer::readOnlyRoleCannotIndex() {
    const QString owner = newLibrary(QStringLiteral("roles"));
    QCOMPARE(cli({"index", card_, "--db", owner, "--vehicle", "taxi"}).exit_code, 0);
    cluster_->exec(QStringLiteral("postgres"),
                   QStringLiteral("create role dora login; create role ivan login"));
    CliRun run = cli({"roles", "--db", owner, "--viewer", "dora", "--ingest", "ivan"});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("role dora is a member of trevano_viewer"), qPrintable(run.out));

    const qint64 samples =
        count(QStringLiteral("roles"), QStringLiteral("select count(*) from trevano.samples"));
    const QString other = dir_.filePath(QStringLiteral("other-card"));
    writeCard(other, 2, 3, 40.0);
    const QString as_dora = cluster_->url(QStringLiteral("roles"), QStringLiteral("dora"));
    run = cli({"index", other, "--db", as_dora, "--vehicle", "taxi 2"});
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains("Role dora may only read the library"), qPrintable(run.err));
    QVERIFY2(run.err.contains("Nothing was changed."), qPrintable(run.err));
    QCOMPARE(count(QStringLiteral("roles"), QStringLiteral("select count(*) from trevano.samples")), samples);
    // She may search; the ingest role may add.
    run = cli({"search", "--db", as_dora, "--vehicle", "taxi"});
    QCOMPARE(run.out.count('\n'), 3);
    run = cli({"index", other, "--db", cluster_->url(QStringLiteral("roles"), QStringLiteral("ivan")),
               "--vehicle", "taxi 2"});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QCOMPARE(printedCount(run.out, "recordings"), 2);
}

void TestCliLibraryServer::newerLibraryIsRefused() {
    const QString url = newLibrary(QStringLiteral("newer"));
    QCOMPARE(cli({"index", card_, "--db", url, "--vehicle", "taxi"}).exit_code, 0);
    QCOMPARE(cluster_->exec(
                 QStringLiteral("newer"),
                 QStringLiteral("insert into trevano.schema_version (version, program) values (5, 'later')")),
             QString());
    const qint64 recordings =
        count(QStringLiteral("newer"), QStringLiteral("select count(*) from trevano.recordings"));
    for (const QStringList& arguments :
         {QStringList{"search", "--db", url}, QStringList{"index", card_, "--db", url, "--vehicle", "taxi 3"},
          QStringList{"eco", "--db", url}}) {
        const CliRun run = cli(arguments);
        QCOMPARE(run.exit_code, 1);
        QVERIFY2(
            run.err.contains(QStringLiteral("was made by a newer Trevano (its tables are of version 5; this "
                                            "Trevano knows versions up to %1). Update Trevano to use it")
                                 .arg(ServerSchema::kVersion)),
            qPrintable(run.err));
    }
    QCOMPARE(count(QStringLiteral("newer"), QStringLiteral("select count(*) from trevano.recordings")),
             recordings);
}

void TestCliLibraryServer::ingestKilledMidCardIsCompletedByTheNextRun() {
    const QString url = newLibrary(QStringLiteral("killed"));
    const QString card = dir_.filePath(QStringLiteral("big-card"));
    constexpr int kRecordings = 120;
    writeCard(card, kRecordings, 60);

    QProcess index;
    index.start(test::cliProgram(), {"index", card, "--db", url, "--vehicle", "truck"});
    QVERIFY(index.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    qint64 added = 0;
    while (index.state() == QProcess::Running && waited.elapsed() < 120000) {
        added = qMax<qint64>(0, count(QStringLiteral("killed"), QStringLiteral("select count(*) from "
                                                                               "trevano.recordings")));
        if (added >= 3)
            break;
        QThread::msleep(5);
    }
    QVERIFY2(index.state() == QProcess::Running, "the ingest ended before it could be killed");
    index.kill(); // SIGKILL
    QVERIFY(index.waitForFinished());
    added = count(QStringLiteral("killed"), QStringLiteral("select count(*) from trevano.recordings"));
    QVERIFY2(added > 0 && added < kRecordings, qPrintable(QString::number(added)));
    // Every recording is whole or absent.
    QCOMPARE(partRecordings(QStringLiteral("killed")), qint64(0));

    const CliRun again = cli({"index", card, "--db", url, "--vehicle", "truck"});
    QVERIFY2(again.exit_code == 0, qPrintable(again.err));
    QCOMPARE(printedCount(again.out, "already in the library"), int(added));
    QCOMPARE(printedCount(again.out, "recordings"), kRecordings - int(added));
    QCOMPARE(count(QStringLiteral("killed"), QStringLiteral("select count(*) from trevano.recordings")),
             qint64(kRecordings));
    QCOMPARE(count(QStringLiteral("killed"), QStringLiteral("select count(*) from trevano.samples")),
             qint64(kRecordings) * 600);
    QCOMPARE(partRecordings(QStringLiteral("killed")), qint64(0));
}

void TestCliLibraryServer::twoIngestersAtOnce() {
    const QString url = newLibrary(QStringLiteral("together"));
    const QString shared = dir_.filePath(QStringLiteral("shared-card"));
    const QString other = dir_.filePath(QStringLiteral("second-card"));
    writeCard(shared, 40, 20);
    writeCard(other, 25, 20, 48.0);
    // The first run makes the library's tables; the three then run at once.
    QCOMPARE(cli({"index", card_, "--db", url, "--vehicle", "bus 0"}).exit_code, 0);
    QList<std::shared_ptr<QProcess>> runs;
    for (const QStringList& arguments : {QStringList{"index", shared, "--db", url, "--vehicle", "bus 1"},
                                         QStringList{"index", shared, "--db", url, "--vehicle", "bus 1"},
                                         QStringList{"index", other, "--db", url, "--vehicle", "bus 2"}}) {
        runs << std::make_shared<QProcess>();
        runs.last()->start(test::cliProgram(), arguments);
    }
    QStringList outs;
    for (const auto& run : runs) {
        QVERIFY(run->waitForFinished(180000));
        QCOMPARE(run->exitCode(), 0);
        outs << QString::fromUtf8(run->readAllStandardOutput());
    }
    // Each recording of the shared card was added once, by one of the two.
    QCOMPARE(printedCount(outs[0], "recordings") + printedCount(outs[1], "recordings"), 40);
    QCOMPARE(printedCount(outs[0], "already in the library") +
                 printedCount(outs[1], "already in the library"),
             40);
    QCOMPARE(printedCount(outs[2], "recordings"), 25);
    QCOMPARE(count(QStringLiteral("together"), QStringLiteral("select count(*) from trevano.recordings")),
             qint64(3 + 40 + 25));
    QCOMPARE(count(QStringLiteral("together"), QStringLiteral("select count(*) from trevano.samples")),
             qint64(3 * 50 + 65 * 200));
    QCOMPARE(partRecordings(QStringLiteral("together")), qint64(0));
}

void TestCliLibraryServer::replicaFollowsAndRefusesIngest() {
    const QString primary = newLibrary(QStringLiteral("fleet"));
    QCOMPARE(cli({"index", card_, "--db", primary, "--vehicle", "coach 1"}).exit_code, 0);
    const std::unique_ptr<PostgresCluster> replica = cluster_->replica();
    QVERIFY2(replica->ok(), qPrintable(replica->error()));
    const QString copy = replica->url(QStringLiteral("fleet"));

    // Added on the primary, found on the replica within seconds.
    const QString card = dir_.filePath(QStringLiteral("coach-card"));
    writeCard(card, 4, 5, 51.0);
    QCOMPARE(cli({"index", card, "--db", primary, "--vehicle", "coach 2"}).exit_code, 0);
    QElapsedTimer waited;
    waited.start();
    CliRun run;
    do {
        run = cli({"search", "--db", copy, "--vehicle", "coach 2"});
        if (run.out.count('\n') == 4)
            break;
        QThread::msleep(100);
    } while (waited.elapsed() < 10000);
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QCOMPARE(run.out.count('\n'), 4);
    qInfo("found on the replica %lld ms after the ingest ended", waited.elapsed());

    // Adding through the replica is refused in words, and nothing is lost on the primary.
    run = cli({"index", card_, "--db", copy, "--vehicle", "coach 3"});
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains("is a read-only copy of another server (a replica): add recordings through the "
                              "primary server. Nothing was changed."),
             qPrintable(run.err));
    QCOMPARE(count(QStringLiteral("fleet"), QStringLiteral("select count(*) from trevano.recordings")),
             qint64(7));
    QCOMPARE(
        replica->count(QStringLiteral("fleet"), QStringLiteral("select count(*) from trevano.recordings")),
        qint64(7));
    run = cli({"check-library", "--db", copy});
    QVERIFY2(run.out.contains("may only search"), qPrintable(run.out));
}

// Last: it stops the server (and starts it again).
void TestCliLibraryServer::serverStoppedMidSearch() {
    const QString url = newLibrary(QStringLiteral("stopped"));
    QCOMPARE(cli({"index", card_, "--db", url, "--vehicle", "van"}).exit_code, 0);
    // A transaction holding the recordings makes the search wait at the server.
    std::unique_ptr<PGconn, decltype(&PQfinish)> holder(PQconnectdb(url.toUtf8().constData()), &PQfinish);
    QCOMPARE(PQstatus(holder.get()), CONNECTION_OK);
    PQclear(PQexec(holder.get(), "begin; lock table trevano.recordings in access exclusive mode"));

    QProcess search;
    search.start(test::cliProgram(), {"search", "--db", url});
    QVERIFY(search.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (
        count(QStringLiteral("stopped"), QStringLiteral("select count(*) from pg_stat_activity where "
                                                        "application_name = 'trevano' and wait_event_type = "
                                                        "'Lock'")) < 1 &&
        waited.elapsed() < 30000)
        QThread::msleep(20);
    QCOMPARE(search.state(), QProcess::Running);
    QVERIFY(cluster_->stop());
    QElapsedTimer ending;
    ending.start();
    QVERIFY2(search.waitForFinished(20000), "the search still runs after the server stopped");
    const QString err = QString::fromUtf8(search.readAllStandardError());
    QCOMPARE(search.exitCode(), 1);
    QVERIFY2(err.contains(QStringLiteral("The library %1 closed the connection").arg(url)), qPrintable(err));
    QVERIFY2(err.contains("the server was stopped or restarted, or the network dropped"), qPrintable(err));
    qInfo("the search ended %lld ms after the server stopped", ending.elapsed());
    holder.reset();

    // With the server gone, a new search says so at once.
    const CliRun gone = cli({"search", "--db", url}, 30000);
    QCOMPARE(gone.exit_code, 1);
    QVERIFY2(gone.err.contains("cannot be reached: no PostgreSQL server answers there"),
             qPrintable(gone.err));
    QVERIFY(cluster_->start());
    QCOMPARE(cli({"search", "--db", url}).exit_code, 0);
}

QTEST_GUILESS_MAIN(TestCliLibraryServer)
#include "tst_cli_library_server.moc"
