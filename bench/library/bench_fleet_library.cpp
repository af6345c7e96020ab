// A fleet's library at scale, on a private PostgreSQL + PostGIS cluster and in the SQLite
// file: 20 vehicles x 30 days x 2 h a day of telemetry (10 Hz G-sensor, 1 Hz GPS: 43 M
// samples, 4.3 M fixes, one-minute recordings) written through the same ingest as
// trevano-cli index (the recordings' telemetry is made by a generator instead of read
// from files), with 1 and 4 ingesters, against a plain COPY of the same rows into the
// same tables (the floor); the bytes each fix and sample takes on disk; and the latency
// of three searches on both stores.
//
//   build/bin/bench_fleet_library                    # the full fleet (about half an hour)
//   build/bin/bench_fleet_library --vehicles 4 --days 3 --searches 20   # a quick run
//   build/bin/bench_fleet_library --searches-only yes --sqlite no   # the searches at full size
//   build/bin/bench_fleet_library --then 'COMMAND'   # COMMAND on the fleet's library at the end
//                                                   # ($TREVANO_FLEET_LIBRARY: its address)
//
// Prints a Markdown table (and the machine's load) for the README.

#include "Percentile.h"
#include "PostgresCluster.h"

#include "core/library/Library.h"
#include "core/library/LibraryRepository.h"
#include "core/library/RecordingFacts.h"
#include "core/library/SqliteDatabase.h"
#include "core/library/SqliteTransaction.h"
#include "core/library/server/PgConnection.h"
#include "core/library/server/PgCopyText.h"
#include "core/library/server/ServerSchema.h"
#include "core/telemetry/Telemetry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace trevano;

namespace {

QTextStream out(stdout);

struct FleetShape {
    int vehicles = 20;
    int days = 30;
    double hours_per_day = 2;
    int recording_s = 60;
    int searches = 50;
    bool sqlite = true;
    // Only the library (four ingesters) and the searches: no floor, no one-ingester run.
    bool searches_only = false;
    // A command run at the end while the library is still there, its address in the
    // environment as TREVANO_FLEET_LIBRARY (e.g. the search page's benchmark).
    QString then;

    int recordingsPerTrip() const { return int(std::lround(hours_per_day * 3600 / 2 / recording_s)); }
    int recordingsPerVehicleDay() const { return 2 * recordingsPerTrip(); }
    qint64 recordings() const { return qint64(vehicles) * days * recordingsPerVehicleDay(); }
};

const QDateTime kFirstDay(QDate(2014, 10, 1), QTime(0, 0), Qt::UTC);
constexpr double kCentreLatitude = 48.137;
constexpr double kCentreLongitude = 11.575;

// One recording of the plan: which vehicle, day, trip and minute.
struct Planned {
    int vehicle = 0;
    int day = 0;
    int index = 0; // within the day
    qint64 start_utc_ms = 0;
};

Planned planned(const FleetShape& shape, int vehicle, int day, int index) {
    const int per_trip = shape.recordingsPerTrip();
    // Morning trip from 07:00, evening trip from 16:00 (UTC), each vehicle 3 minutes later
    // than the one before.
    const int trip_start_s = (index < per_trip ? 7 * 3600 : 16 * 3600) + vehicle * 180;
    const int minute = index % per_trip;
    return {vehicle, day, index,
            kFirstDay.addDays(day).toMSecsSinceEpoch() +
                (qint64(trip_start_s) + qint64(minute) * shape.recording_s) * 1000};
}

QString folderOf(int vehicle, int day) {
    return QStringLiteral("/srv/fleet/vehicle%1/day%2")
        .arg(vehicle, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

QString nameOf(const Planned& p) {
    return QStringLiteral("rec_%1_1.mp4")
        .arg(QDateTime::fromMSecsSinceEpoch(p.start_utc_ms, Qt::UTC)
                 .toString(QStringLiteral("yyMMdd_HHmmss")));
}

// A vehicle's position at a time: two slow loops a vehicle of its own draws over a city
// about 30 km across, so positions continue from one recording to the next and speeds
// come out at 10 to 25 m/s.
void position(int vehicle, double t_s, double* latitude, double* longitude) {
    const double a = 0.9 + 0.1 * (vehicle % 5);
    const double w1 = 2 * std::numbers::pi / (2400 + 97 * vehicle);
    const double w2 = 2 * std::numbers::pi / (900 + 31 * vehicle);
    *latitude =
        kCentreLatitude + 0.07 * a * std::sin(w1 * t_s + vehicle) + 0.02 * std::sin(w2 * t_s + 2 * vehicle);
    *longitude = kCentreLongitude + 0.1 * a * std::cos(w1 * t_s * 1.3 + 3 * vehicle) +
                 0.03 * std::cos(w2 * t_s + vehicle);
}

double noise(std::uint64_t seed) {
    seed ^= seed >> 33;
    seed *= 0xff51afd7ed558ccdULL;
    seed ^= seed >> 33;
    seed *= 0xc4ceb9fe1a85ec53ULL;
    seed ^= seed >> 33;
    return double(seed % 20001) / 10000.0 - 1.0; // -1 … 1
}

// The recording's telemetry as a camera's reader would give it.
Telemetry telemetryOf(const FleetShape& shape, const Planned& p) {
    Telemetry telemetry;
    telemetry.fixes.reserve(std::size_t(shape.recording_s));
    telemetry.acceleration.reserve(std::size_t(shape.recording_s) * 10);
    const double t0_s = double(p.start_utc_ms - kFirstDay.toMSecsSinceEpoch()) / 1000.0;
    for (int s = 0; s < shape.recording_s; ++s) {
        GpsFix fix;
        fix.time_ms = std::uint32_t(s * 1000 + 500);
        fix.utc_ms = p.start_utc_ms + fix.time_ms;
        double lat0, lon0, lat1, lon1;
        position(p.vehicle, t0_s + s + 0.5, &lat0, &lon0);
        position(p.vehicle, t0_s + s + 1.5, &lat1, &lon1);
        fix.latitude_deg = lat0;
        fix.longitude_deg = lon0;
        const double north_m = (lat1 - lat0) * 111195.0;
        const double east_m = (lon1 - lon0) * 111195.0 * std::cos(lat0 * std::numbers::pi / 180);
        fix.speed_mps = std::hypot(north_m, east_m);
        telemetry.fixes.push_back(fix);
        for (int k = 0; k < 10; ++k) {
            const std::uint64_t seed = (std::uint64_t(p.start_utc_ms) << 8) +
                                       std::uint64_t(s * 10 + k) * 7919 + std::uint64_t(p.vehicle);
            AccelerationSample sample;
            sample.time_ms = std::uint32_t(s * 1000 + k * 100);
            sample.x_g = 0.15 * noise(seed) + (noise(seed + 1) > 0.995 ? 0.8 : 0.0);
            sample.y_g = 0.12 * noise(seed + 2);
            sample.z_g = 1.0 + 0.05 * noise(seed + 3);
            telemetry.acceleration.push_back(sample);
        }
    }
    return telemetry;
}

// The ingest's input for the vehicles [first, last): one card per vehicle-day.
struct Card {
    QList<BuildEntry> entries;
    QHash<QString, Planned> by_path;
};

Card cardOf(const FleetShape& shape, int vehicle, int day) {
    Card card;
    for (int i = 0; i < shape.recordingsPerVehicleDay(); ++i) {
        const Planned p = planned(shape, vehicle, day, i);
        const QString folder = folderOf(vehicle, day);
        const QString name = nameOf(p);
        card.entries << BuildEntry{name, folder, QDateTime::fromMSecsSinceEpoch(p.start_utc_ms, Qt::UTC),
                                   QString::number(1048576 + i)};
        card.by_path.insert(folder + QLatin1Char('/') + name, p);
    }
    return card;
}

QString vehicleName(int vehicle) {
    return QStringLiteral("bus %1").arg(vehicle + 1, 2, 10, QLatin1Char('0'));
}

struct IngestFigures {
    double seconds = 0;
    qint64 rows = 0;
    qint64 recordings = 0;
    double server_cpu_s = 0; // the cluster's processes, those that ended included
    double client_cpu_s = 0; // this program's threads
    double statements_s = 0; // the server's time in the statements (pg_stat_statements)
};

// The server's time in the statements run in database since the last reset.
double statementSeconds(const test::PostgresCluster& cluster, const QString& database) {
    const QStringList rows = cluster.rows(
        QStringLiteral("postgres"),
        QStringLiteral(
            "select coalesce(sum(total_exec_time), 0) from pg_stat_statements where dbid = (select oid "
            "from pg_database where datname = '%1')")
            .arg(database));
    return rows.isEmpty() ? 0 : rows.first().toDouble() / 1000.0;
}

// CPU seconds of a process (and of its children it has waited for) from /proc.
double processCpu(qint64 pid, bool with_children) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command's closing parenthesis, which may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return 0;
    double ticks = fields[11].toDouble() + fields[12].toDouble(); // utime, stime
    if (with_children)
        ticks += fields[13].toDouble() + fields[14].toDouble(); // cutime, cstime
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// The whole cluster: the postmaster, the backends it has reaped, and the live ones.
double serverCpu(const test::PostgresCluster& cluster) {
    QFile pid_file(cluster.dataDir() + QStringLiteral("/postmaster.pid"));
    if (!pid_file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 postmaster = pid_file.readLine().trimmed().toLongLong();
    double seconds = processCpu(postmaster, true);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == postmaster)
            seconds += processCpu(pid, true);
    }
    return seconds;
}

double clientCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds between two marks.
struct CpuMark {
    CpuMark(const test::PostgresCluster& cluster, const QString& database)
        : cluster_(cluster)
        , database_(database)
        , server_(serverCpu(cluster))
        , client_(clientCpu()) {
        cluster.exec(QStringLiteral("postgres"), QStringLiteral("select pg_stat_statements_reset()"));
    }
    void into(IngestFigures& figures) const {
        figures.server_cpu_s = serverCpu(cluster_) - server_;
        figures.client_cpu_s = clientCpu() - client_;
        figures.statements_s = statementSeconds(cluster_, database_);
    }

private:
    const test::PostgresCluster& cluster_;
    QString database_;
    double server_;
    double client_;
};

// The fleet through Library::build, by ingesters threads at once, each taking whole
// vehicles.
IngestFigures ingest(const test::PostgresCluster& cluster, const FleetShape& shape, const QString& database,
                     int ingesters) {
    const QString url = cluster.url(database);
    // The tables are made once before the clock starts.
    {
        PgConnection connection(LibraryAddress::parse(url));
        ServerSchema::migrate(connection);
    }
    std::atomic<qint64> rows{0}, recordings{0};
    std::atomic<int> next_vehicle{0};
    const CpuMark cpu(cluster, database);
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int t = 0; t < ingesters; ++t)
        threads.emplace_back([&]() {
            for (int vehicle = next_vehicle++; vehicle < shape.vehicles; vehicle = next_vehicle++) {
                for (int day = 0; day < shape.days; ++day) {
                    const Card card = cardOf(shape, vehicle, day);
                    const SampleRecordReader reader = [&shape, &card](const QString& path) {
                        SampleRecords records;
                        records.telemetry = telemetryOf(shape, card.by_path.value(path));
                        return records;
                    };
                    const BuildResult result =
                        Library::build(url, card.entries, reader, BuildOptions{vehicleName(vehicle), {}});
                    rows += result.samples;
                    recordings += result.recordings;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    IngestFigures figures{timer.elapsed() / 1000.0, rows.load(), recordings.load()};
    cpu.into(figures);
    return figures;
}

// The COPY text of the fleet's rows, as the ingest sends them (recording ids 1…N in plan
// order), written to two files.
qint64 writeCopyFiles(const FleetShape& shape, const QString& fixes_path, const QString& samples_path,
                      const QString& recordings_path) {
    QFile fixes(fixes_path), samples(samples_path), recordings(recordings_path);
    if (!fixes.open(QIODevice::WriteOnly) || !samples.open(QIODevice::WriteOnly) ||
        !recordings.open(QIODevice::WriteOnly))
        qFatal("cannot write the COPY files");
    qint64 recording_id = 0;
    qint64 rows = 0;
    for (int vehicle = 0; vehicle < shape.vehicles; ++vehicle)
        for (int day = 0; day < shape.days; ++day)
            for (int i = 0; i < shape.recordingsPerVehicleDay(); ++i) {
                const Planned p = planned(shape, vehicle, day, i);
                const Telemetry telemetry = telemetryOf(shape, p);
                const auto sample_rows = LibrarySample::rowsOf(telemetry);
                const RecordingFacts facts = RecordingFacts::of(
                    telemetry, sample_rows, QDateTime::fromMSecsSinceEpoch(p.start_utc_ms, Qt::UTC));
                ++recording_id;
                QByteArray fix_text, sample_text, recording_text;
                QList<TrackFix> track;
                int seq = 0;
                for (const auto& row : sample_rows) {
                    if (!row)
                        continue;
                    ++rows;
                    QByteArray& text = row->type == SampleType::Gps ? fix_text : sample_text;
                    PgCopyText::appendUtcTime(text, facts.utcOf(row->time_ms));
                    text.append('\t');
                    PgCopyText::appendInteger(text, recording_id);
                    text.append('\t');
                    PgCopyText::appendInteger(text, vehicle + 1);
                    text.append('\t');
                    if (row->type == SampleType::Gps) {
                        track << TrackFix{row->latitude, row->longitude};
                        PgCopyText::appendInteger(text, seq++);
                        text.append('\t');
                        PgCopyText::appendReal(text, row->speed_mph);
                        text.append('\t');
                        PgCopyText::appendPointHex(text, row->latitude, row->longitude);
                    } else {
                        PgCopyText::appendInteger(text, std::lround(row->gx * 10000));
                        text.append('\t');
                        PgCopyText::appendInteger(text, std::lround(row->gy * 10000));
                        text.append('\t');
                        PgCopyText::appendInteger(text, std::lround(row->gz * 10000));
                    }
                    text.append('\n');
                }
                const QString folder = folderOf(vehicle, day);
                const QString name = nameOf(p);
                const QDateTime local = QDateTime::fromMSecsSinceEpoch(p.start_utc_ms, Qt::UTC);
                recording_text = QStringLiteral("%1\t%2/%3\t%3\t%2\t%4\t%5\t%6\t%7\t0\t")
                                     .arg(vehicle + 1)
                                     .arg(folder, name)
                                     .arg(1048576 + i)
                                     .arg(local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                     .arg(QDate(1899, 12, 30).daysTo(local.date()))
                                     .arg(local.time().msecsSinceStartOfDay() / 1000)
                                     .toUtf8();
                recording_text +=
                    PgCopyText::utcTime(facts.start_utc_ms) + '\t' + PgCopyText::utcTime(facts.end_utc_ms) +
                    "\t1\t" + QByteArray::number(facts.fix_count) + '\t' +
                    QByteArray::number(facts.sample_count) + '\t' + QByteArray::number(facts.max_speed_mph) +
                    '\t' + QByteArray::number(qint64(std::lround(facts.max_g[0] * 10000))) + '\t' +
                    QByteArray::number(qint64(std::lround(facts.max_g[1] * 10000))) + '\t' +
                    QByteArray::number(qint64(std::lround(facts.max_g[2] * 10000))) + '\t' +
                    PgCopyText::multiPointHex(track) + '\n';
                fixes.write(fix_text);
                samples.write(sample_text);
                recordings.write(recording_text);
            }
    return rows;
}

void copyFile(PGconn* connection, const char* sql, const QString& path) {
    PQclear(PQexec(connection, sql));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QByteArray piece;
    while (!(piece = file.read(1 << 20)).isEmpty())
        if (PQputCopyData(connection, piece.constData(), int(piece.size())) != 1)
            qFatal("COPY failed: %s", PQerrorMessage(connection));
    PQputCopyEnd(connection, nullptr);
    PGresult* result = PQgetResult(connection);
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        qFatal("COPY failed: %s", PQresultErrorMessage(result));
    PQclear(result);
    while (PGresult* more = PQgetResult(connection))
        PQclear(more);
}

// The floor: the same rows by COPY alone, one connection, one transaction per table.
IngestFigures copyFloor(const test::PostgresCluster& cluster, const FleetShape& shape,
                        const QString& database, const QString& folder) {
    const QString url = cluster.url(database);
    const QString fixes = folder + QStringLiteral("/fixes.copy");
    const QString samples = folder + QStringLiteral("/samples.copy");
    const QString recordings = folder + QStringLiteral("/recordings.copy");
    const qint64 rows = writeCopyFiles(shape, fixes, samples, recordings);
    {
        PgConnection connection(LibraryAddress::parse(url));
        ServerSchema::migrate(connection);
        for (int vehicle = 0; vehicle < shape.vehicles; ++vehicle)
            connection.execute(QStringLiteral("insert into trevano.vehicles (name) values ($1)"),
                               {vehicleName(vehicle)});
        connection.execute(
            QStringLiteral("select trevano.ensure_months($1, $2)"),
            {QString::fromLatin1(PgCopyText::utcTime(kFirstDay.toMSecsSinceEpoch())),
             QString::fromLatin1(PgCopyText::utcTime(kFirstDay.addDays(shape.days).toMSecsSinceEpoch()))});
    }
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(url.toUtf8().constData()), &PQfinish);
    const CpuMark cpu(cluster, database);
    QElapsedTimer timer;
    timer.start();
    copyFile(
        connection.get(),
        "copy trevano.recordings (vehicle_id, card_path, fname, path, size_bytes, local_start, ctime_date, "
        "ctime_time, evttype, started_at, ended_at, time_source, fix_count, sample_count, max_speed_mph, "
        "max_gx_e4, max_gy_e4, max_gz_e4, track) from stdin",
        recordings);
    copyFile(
        connection.get(),
        "copy trevano.fixes (recorded_at, recording_id, vehicle_id, seq, speed_mph, position) from stdin",
        fixes);
    copyFile(connection.get(),
             "copy trevano.samples (recorded_at, recording_id, vehicle_id, gx_e4, gy_e4, gz_e4) from stdin",
             samples);
    const double seconds = timer.elapsed() / 1000.0;
    connection.reset();
    IngestFigures figures{seconds, rows, shape.recordings()};
    cpu.into(figures);
    QFile::remove(fixes);
    QFile::remove(samples);
    QFile::remove(recordings);
    return figures;
}

struct DiskFigures {
    qint64 fixes = 0, fix_bytes = 0, fix_index_bytes = 0;
    qint64 samples = 0, sample_bytes = 0, sample_index_bytes = 0;
    qint64 recording_bytes = 0;
};

DiskFigures diskFigures(const test::PostgresCluster& cluster, const QString& database) {
    const auto number = [&](const QString& sql) { return cluster.count(database, sql); };
    const auto total = [&](const char* table, const char* what) {
        return number(
            QStringLiteral("select coalesce(sum(%1(relid)), 0)::bigint from pg_partition_tree('trevano.%2') "
                           "where isleaf")
                .arg(QLatin1String(what), QLatin1String(table)));
    };
    cluster.exec(database, QStringLiteral("vacuum analyze"));
    DiskFigures figures;
    figures.fixes = number(QStringLiteral("select count(*) from trevano.fixes"));
    figures.samples = number(QStringLiteral("select count(*) from trevano.samples"));
    figures.fix_bytes = total("fixes", "pg_total_relation_size");
    figures.fix_index_bytes = total("fixes", "pg_indexes_size");
    figures.sample_bytes = total("samples", "pg_total_relation_size");
    figures.sample_index_bytes = total("samples", "pg_indexes_size");
    figures.recording_bytes = number(QStringLiteral("select pg_total_relation_size('trevano.recordings')"));
    return figures;
}

struct Latency {
    double p50_ms = 0, p95_ms = 0;
    double mean_found = 0;
};

Latency measure(const std::function<QList<LibraryRecording>(int)>& search, int count) {
    for (int i = 0; i < 3; ++i)
        search(i); // warm
    std::vector<double> times;
    qint64 found = 0;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        found += search(i + 3).size();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return {bench::percentile(times, 0.5), bench::percentile(times, 0.95), double(found) / count};
}

// The three searches, their places and times drawn from a seeded generator.
struct Searches {
    explicit Searches(const FleetShape& shape)
        : shape_(shape) {}

    SearchCriteria oneVehicleOneDay(int i) const {
        SearchCriteria criteria;
        criteria.vehicles = {vehicleName(pick(i, 1, shape_.vehicles))};
        criteria.time_filter = true;
        criteria.from_time = kFirstDay.addDays(pick(i, 2, shape_.days));
        criteria.to_time = criteria.from_time.addMSecs(86400000 - 1);
        return criteria;
    }
    SearchCriteria allVehiclesOneWeekNear(int i) const {
        SearchCriteria criteria;
        criteria.time_filter = true;
        criteria.from_time = kFirstDay.addDays(pick(i, 3, std::max(1, shape_.days - 6)));
        criteria.to_time = criteria.from_time.addDays(7).addMSecs(-1);
        criteria.place = SearchPlace::circle(kCentreLatitude + 0.08 * offset(i, 4),
                                             kCentreLongitude + 0.1 * offset(i, 5), 2000);
        return criteria;
    }
    SearchCriteria allVehiclesMonthBox(int i) const {
        SearchCriteria criteria;
        criteria.time_filter = true;
        criteria.from_time = kFirstDay;
        criteria.to_time = kFirstDay.addDays(30).addMSecs(-1);
        const double latitude = kCentreLatitude + 0.08 * offset(i, 6);
        const double longitude = kCentreLongitude + 0.1 * offset(i, 7);
        const double half_lat = 250.0 / 111195.0;
        const double half_lon = half_lat / std::cos(latitude * std::numbers::pi / 180);
        criteria.place = SearchPlace::rectangle(
            GeoBox{latitude - half_lat, longitude - half_lon, latitude + half_lat, longitude + half_lon});
        return criteria;
    }

private:
    static int pick(int i, int salt, int count) {
        return int(std::uint64_t(noise(std::uint64_t(i) * 31 + salt) * 1e6 + 1e6) % std::uint64_t(count));
    }
    static double offset(int i, int salt) { return noise(std::uint64_t(i) * 131 + std::uint64_t(salt) * 7); }

    FleetShape shape_;
};

// The same fleet in the SQLite file, through the file store's own repository (one vehicle
// name per recording in its side table; names made unique across vehicles, as the file's
// key wants).
double buildSqlite(const FleetShape& shape, const QString& path) {
    QFile::remove(path);
    QElapsedTimer timer;
    timer.start();
    SqliteDatabase database(path, OpenMode::CreateIfMissing);
    LibraryRepository repository(database);
    SqliteTransaction transaction(database);
    repository.emptyTables();
    for (int vehicle = 0; vehicle < shape.vehicles; ++vehicle)
        for (int day = 0; day < shape.days; ++day)
            for (int i = 0; i < shape.recordingsPerVehicleDay(); ++i) {
                const Planned p = planned(shape, vehicle, day, i);
                const Telemetry telemetry = telemetryOf(shape, p);
                const auto rows = LibrarySample::rowsOf(telemetry);
                const QDateTime local = QDateTime::fromMSecsSinceEpoch(p.start_utc_ms, Qt::UTC);
                LibraryRecording recording;
                recording.fname = QStringLiteral("v%1_").arg(vehicle, 2, 10, QLatin1Char('0')) + nameOf(p);
                recording.ctime_date = QDate(1899, 12, 30).daysTo(local.date());
                recording.ctime_time = local.time().msecsSinceStartOfDay() / 1000;
                recording.size = QString::number(1048576 + i);
                recording.path = folderOf(vehicle, day);
                recording.evttype = 0;
                repository.insertRecording(recording);
                repository.insertRecordingFacts(recording.fname, vehicleName(vehicle),
                                                RecordingFacts::of(telemetry, rows, local));
                for (const auto& row : rows)
                    if (row)
                        repository.insertSample(recording.fname, *row);
            }
    repository.createIndexes();
    transaction.commit();
    return timer.elapsed() / 1000.0;
}

QString load() {
    QProcess uptime;
    uptime.start(QStringLiteral("uptime"));
    uptime.waitForFinished();
    return QString::fromUtf8(uptime.readAllStandardOutput()).trimmed();
}

QString mb(qint64 bytes) {
    return QString::number(bytes / 1e6, 'f', 0) + QStringLiteral(" MB");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    FleetShape shape;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i + 1 < arguments.size(); i += 2) {
        const QString& option = arguments[i];
        const QString& value = arguments[i + 1];
        if (option == QLatin1String("--vehicles"))
            shape.vehicles = value.toInt();
        else if (option == QLatin1String("--days"))
            shape.days = std::min(30, value.toInt());
        else if (option == QLatin1String("--hours"))
            shape.hours_per_day = value.toDouble();
        else if (option == QLatin1String("--searches"))
            shape.searches = value.toInt();
        else if (option == QLatin1String("--sqlite"))
            shape.sqlite = value != QLatin1String("no");
        else if (option == QLatin1String("--searches-only"))
            shape.searches_only = value != QLatin1String("no");
        else if (option == QLatin1String("--then"))
            shape.then = value;
        else {
            QTextStream(stderr)
                << "usage: bench_fleet_library [--vehicles N] [--days N (up to 30)] [--hours H] "
                   "[--searches N] [--sqlite yes|no] [--searches-only yes|no] [--then COMMAND]\n";
            return 2;
        }
    }
    if (arguments.size() % 2 != 0 || shape.vehicles < 1 || shape.days < 1 || shape.recordingsPerTrip() < 1) {
        QTextStream(stderr)
            << "bench_fleet_library: the fleet needs at least one vehicle, day and recording\n";
        return 2;
    }
    if (!test::PostgresCluster::available()) {
        QTextStream(stderr) << "bench_fleet_library: " << test::PostgresCluster::missingReason() << "\n";
        return 1;
    }
    out << "fleet: " << shape.vehicles << " vehicles x " << shape.days << " days x " << shape.hours_per_day
        << " h a day, " << shape.recording_s << " s recordings: " << shape.recordings() << " recordings, "
        << shape.recordings() * shape.recording_s << " fixes, " << shape.recordings() * shape.recording_s * 10
        << " samples\n";
    out << "load at start: " << load() << "\n";
    out.flush();

    // A server as one would run it: durable commits, memory for a bulk load.
    test::PostgresCluster::Options options;
    options.settings = {"shared_buffers=1GB", "max_wal_size=8GB", "maintenance_work_mem=256MB",
                        "work_mem=64MB", "max_connections=40", "checkpoint_timeout=30min",
                        // the time the server spends in each statement (contrib, in the server package)
                        "shared_preload_libraries=pg_stat_statements", "pg_stat_statements.track=all"};
    test::PostgresCluster cluster(options);
    if (!cluster.ok()) {
        QTextStream(stderr) << "bench_fleet_library: " << cluster.error() << "\n";
        return 1;
    }
    cluster.exec(QStringLiteral("postgres"), QStringLiteral("create extension pg_stat_statements"));

    // The generator's own share: making the telemetry without storing it.
    QElapsedTimer generating;
    generating.start();
    qint64 made = 0;
    for (int vehicle = 0; vehicle < shape.vehicles; ++vehicle)
        for (int i = 0; i < shape.recordingsPerVehicleDay(); ++i)
            made += qint64(telemetryOf(shape, planned(shape, vehicle, 0, i)).acceleration.size());
    const double generate_s = generating.elapsed() / 1000.0 * shape.days;
    out << "generating the telemetry alone: " << QString::number(generate_s, 'f', 1) << " s (estimated)\n";

    IngestFigures floor;
    IngestFigures four;
    if (!shape.searches_only) {
        cluster.createDatabase(QStringLiteral("floor"));
        floor = copyFloor(cluster, shape, QStringLiteral("floor"), cluster.folder());
        out << "COPY: " << floor.rows << " rows in " << QString::number(floor.seconds, 'f', 1) << " s\n";
        out.flush();
        cluster.exec(QStringLiteral("postgres"), QStringLiteral("drop database floor"));

        cluster.createDatabase(QStringLiteral("four"));
        four = ingest(cluster, shape, QStringLiteral("four"), 4);
        out << "4 ingesters: " << four.rows << " rows in " << QString::number(four.seconds, 'f', 1) << " s\n";
        out.flush();
        cluster.exec(QStringLiteral("postgres"), QStringLiteral("drop database four"));
    }

    cluster.createDatabase(QStringLiteral("one"));
    const QString url = cluster.url(QStringLiteral("one"));
    const IngestFigures one = ingest(cluster, shape, QStringLiteral("one"), shape.searches_only ? 4 : 1);
    out << (shape.searches_only ? "4 ingesters: " : "1 ingester: ") << one.rows << " rows in "
        << QString::number(one.seconds, 'f', 1) << " s\n";
    out.flush();
    const DiskFigures disk = diskFigures(cluster, QStringLiteral("one"));

    double sqlite_build_s = 0;
    const QString sqlite_path = cluster.folder() + QStringLiteral("/fleet.db");
    if (shape.sqlite) {
        sqlite_build_s = buildSqlite(shape, sqlite_path);
        out << "SQLite file built in " << QString::number(sqlite_build_s, 'f', 1) << " s, "
            << mb(QFileInfo(sqlite_path).size()) << "\n";
        out.flush();
    }

    const Searches searches(shape);
    const std::array<std::pair<const char*, std::function<SearchCriteria(int)>>, 3> cases = {{
        {"one vehicle, one day", [&](int i) { return searches.oneVehicleOneDay(i); }},
        {"all vehicles, one week, 2 km radius", [&](int i) { return searches.allVehiclesOneWeekNear(i); }},
        {"all vehicles, a month, 500 m box", [&](int i) { return searches.allVehiclesMonthBox(i); }},
    }};
    Library server = Library::open(url);
    std::optional<Library> file;
    if (shape.sqlite)
        file.emplace(Library::open(sqlite_path));
    const QString load_searching = load();

    const auto rate = [](const IngestFigures& figures) { return figures.rows / figures.seconds; };
    // Rows per CPU second (server and client together): what the work costs, whatever else
    // the machine is doing.
    const auto cpu_rate = [](const IngestFigures& figures) {
        return figures.rows / (figures.server_cpu_s + figures.client_cpu_s);
    };
    const auto cpu_text = [&](const IngestFigures& figures) {
        return QStringLiteral(
                   "server in its statements %1 s; CPU %2 s server + %3 s client: %4 k rows per CPU "
                   "second")
            .arg(figures.statements_s, 0, 'f', 1)
            .arg(figures.server_cpu_s, 0, 'f', 0)
            .arg(figures.client_cpu_s, 0, 'f', 0)
            .arg(cpu_rate(figures) / 1e3, 0, 'f', 0);
    };
    if (!shape.searches_only) {
        out << "\n| | |\n|---|---|\n";
        out << "| fleet | " << shape.vehicles << " vehicles x " << shape.days << " days x "
            << shape.hours_per_day << " h: " << shape.recordings() << " recordings, " << disk.fixes
            << " fixes, " << disk.samples << " samples |\n";
        out << "| COPY of the same rows (floor) | " << QString::number(rate(floor) / 1e3, 'f', 0)
            << " k rows/s (" << QString::number(floor.seconds, 'f', 0) << " s); " << cpu_text(floor)
            << " |\n";
        for (const auto& [name, figures] :
             {std::pair<const char*, const IngestFigures&>{"1 ingester", one},
              std::pair<const char*, const IngestFigures&>{"4 ingesters", four}})
            out << "| ingest, " << name << " | " << QString::number(rate(figures) / 1e3, 'f', 0)
                << " k rows/s (" << QString::number(figures.seconds, 'f', 0) << " s), "
                << QString::number(100 * rate(figures) / rate(floor), 'f', 0) << " % of COPY's; "
                << cpu_text(figures) << " ("
                << QString::number(100 * cpu_rate(figures) / cpu_rate(floor), 'f', 0)
                << " % of COPY's); rows per second of the server's time in the statements: "
                << QString::number(100 * floor.statements_s / figures.statements_s, 'f', 0)
                << " % of COPY's |\n";
        out << "| fixes on disk | " << QString::number(double(disk.fix_bytes) / disk.fixes, 'f', 0)
            << " bytes per fix (indexes "
            << QString::number(double(disk.fix_index_bytes) / disk.fixes, 'f', 0) << "), "
            << mb(disk.fix_bytes) << " |\n";
        out << "| samples on disk | " << QString::number(double(disk.sample_bytes) / disk.samples, 'f', 0)
            << " bytes per sample (index "
            << QString::number(double(disk.sample_index_bytes) / disk.samples, 'f', 1) << "), "
            << mb(disk.sample_bytes) << " |\n";
        out << "| recordings on disk | "
            << QString::number(double(disk.recording_bytes) / shape.recordings(), 'f', 0)
            << " bytes per recording (with its track), " << mb(disk.recording_bytes) << " |\n";
        if (shape.sqlite)
            out << "| SQLite file | " << mb(QFileInfo(sqlite_path).size()) << ", "
                << QString::number(double(QFileInfo(sqlite_path).size()) / (disk.fixes + disk.samples), 'f',
                                   0)
                << " bytes per row, built in " << QString::number(sqlite_build_s, 'f', 0) << " s |\n";
    }

    out << "\n| search (" << shape.searches
        << " runs each) | server p50 | server p95 | file p50 | file p95 | "
        << "recordings found (mean) |\n|---|---|---|---|---|---|\n";
    for (const auto& [name, criteria] : cases) {
        const Latency on_server = measure([&](int i) { return server.search(criteria(i)); }, shape.searches);
        Latency on_file;
        if (file)
            on_file = measure([&](int i) { return file->search(criteria(i)); }, shape.searches);
        out << "| " << name << " | " << QString::number(on_server.p50_ms, 'f', 1) << " ms | "
            << QString::number(on_server.p95_ms, 'f', 1) << " ms | "
            << (file ? QString::number(on_file.p50_ms, 'f', 1) + " ms" : QStringLiteral("—")) << " | "
            << (file ? QString::number(on_file.p95_ms, 'f', 1) + " ms" : QStringLiteral("—")) << " | "
            << QString::number(on_server.mean_found, 'f', 1) << " |\n";
        if (file && std::abs(on_file.mean_found - on_server.mean_found) > 1e-9)
            out << "| (the file found " << QString::number(on_file.mean_found, 'f', 1)
                << " on average) | | | | | |\n";
        out.flush();
    }
    out << "\nload while searching: " << load_searching << "\nload at the end: " << load() << "\n";
    if (!shape.then.isEmpty()) {
        out << "\n" << shape.then << "\n";
        out.flush();
        QProcess command;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TREVANO_FLEET_LIBRARY"), url);
        command.setProcessEnvironment(environment);
        command.setProcessChannelMode(QProcess::ForwardedChannels);
        command.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shape.then});
        command.waitForFinished(-1);
        if (command.exitStatus() != QProcess::NormalExit || command.exitCode() != 0) {
            QTextStream(stderr) << "bench_fleet_library: the command after the searches failed\n";
            return 1;
        }
    }
    Q_UNUSED(made);
    return 0;
}
