#include "core/library/server/ServerSchema.h"

#include "core/library/server/PgConnection.h"
#include "core/library/server/PgTransaction.h"

#include <QByteArray>
#include <QList>

#include <utility>

namespace trevano {

namespace {

// Held for the length of a migration's transaction: programs that start at once apply
// each migration once.
constexpr std::int64_t kMigrationLock = 0x7472657661'6e6f; // "trevano"

// The recording's row: a new one, nothing (o_recording_id null) when the library holds the
// same recording, or the old row rewritten and its old fixes and samples gone when the
// file changed. Called inside the recording's transaction. (Version 3 replaces it.)
constexpr const char* kClaimRecordingVersion1 =
    "create function trevano.claim_recording(p_vehicle text, p_card_path text, p_fname text, p_path "
    "text, p_size_bytes bigint, p_local_start timestamp, p_ctime_date integer, p_ctime_time "
    "integer, "
    "p_evttype smallint, p_started_at timestamptz, p_ended_at timestamptz, p_time_source smallint, "
    "p_fix_count integer, p_sample_count integer, p_max_speed_mph real, p_max_gx_e4 integer, "
    "p_max_gy_e4 integer, p_max_gz_e4 integer, p_track geography, out o_vehicle_id integer, out "
    "o_recording_id bigint) "
    "language plpgsql security definer set search_path from current as $$\n"
    "declare\n"
    "    v_old trevano.recordings%rowtype;\n"
    "begin\n"
    "    if p_vehicle is null or length(btrim(p_vehicle)) = 0 then\n"
    "        raise exception 'a recording needs a vehicle';\n"
    "    end if;\n"
    "    select vehicle_id into o_vehicle_id from trevano.vehicles where name = p_vehicle;\n"
    "    if o_vehicle_id is null then\n"
    "        insert into trevano.vehicles (name) values (p_vehicle) on conflict (name) do nothing;\n"
    "        select vehicle_id into strict o_vehicle_id from trevano.vehicles where name = "
    "p_vehicle;\n"
    "    end if;\n"
    "    insert into trevano.recordings (vehicle_id, card_path, fname, path, size_bytes, "
    "local_start, "
    "ctime_date, ctime_time, evttype, started_at, ended_at, time_source, fix_count, sample_count, "
    "max_speed_mph, max_gx_e4, max_gy_e4, max_gz_e4, track) values (o_vehicle_id, p_card_path, "
    "p_fname, p_path, p_size_bytes, p_local_start, p_ctime_date, p_ctime_time, p_evttype, "
    "p_started_at, p_ended_at, p_time_source, p_fix_count, p_sample_count, p_max_speed_mph, "
    "p_max_gx_e4, p_max_gy_e4, p_max_gz_e4, p_track) on conflict (vehicle_id, card_path) do nothing "
    "returning recording_id into o_recording_id;\n"
    "    if o_recording_id is not null then\n"
    "        return;\n"
    "    end if;\n"
    "    select * into strict v_old from trevano.recordings where vehicle_id = o_vehicle_id and "
    "card_path = p_card_path for update;\n"
    "    if v_old.size_bytes = p_size_bytes and v_old.local_start = p_local_start then\n"
    "        return;\n"
    "    end if;\n"
    "    delete from trevano.fixes where vehicle_id = o_vehicle_id and recording_id = "
    "v_old.recording_id and recorded_at between v_old.started_at and v_old.ended_at;\n"
    "    delete from trevano.samples where vehicle_id = o_vehicle_id and recording_id = "
    "v_old.recording_id and recorded_at between v_old.started_at and v_old.ended_at;\n"
    "    update trevano.recordings set fname = p_fname, path = p_path, size_bytes = p_size_bytes, "
    "local_start = p_local_start, ctime_date = p_ctime_date, ctime_time = p_ctime_time, evttype = "
    "p_evttype, started_at = p_started_at, ended_at = p_ended_at, time_source = p_time_source, "
    "fix_count = p_fix_count, sample_count = p_sample_count, max_speed_mph = p_max_speed_mph, "
    "max_gx_e4 = p_max_gx_e4, max_gy_e4 = p_max_gy_e4, max_gz_e4 = p_max_gz_e4, track = p_track, "
    "added_at = now() where vehicle_id = o_vehicle_id and recording_id = v_old.recording_id;\n"
    "    o_recording_id := v_old.recording_id;\n"
    "end $$";

struct Migration {
    int version;
    QList<const char*> statements;
};

// Version 1: vehicles, recordings (the file_info row, the recording's time span and the
// figures the searches need), fixes and G-sensor samples.
//
// - Vehicles are rows of their own, named by the user; every other row carries
//   vehicle_id in its key.
// - A recording is the same recording when vehicle, path on the card, size and start
//   agree; (vehicle_id, card_path) is unique, so a file whose size or start changed
//   replaces its old rows (claim_recording).
// - fixes and samples are partitioned by month of recorded_at (UTC months), made on
//   demand by ensure_months. Accelerations are kept as whole ten-thousandths of g (the
//   four decimals the library stores), so the figures equal those of the file.
// - recordings.track holds the recording's valid fixes as one MultiPoint, with the time
//   span, the fastest speed and the largest acceleration per axis: the searches by
//   place, time, speed and G-sensor read recordings first and touch the samples only to
//   confirm a G-sensor match.
// - Adding goes through two functions that run with the owner's rights, so a role that
//   may add needs no right to change or delete rows: claim_recording (the recording's
//   row, or nothing when the library holds it) and ensure_months (partitions).
// Version 1's claim_recording with events_found: set from p_events_found, a reason to
// rewrite a recording whose events were not looked for, and old events deleted with the
// old rows.
const char* claimRecordingVersion3() {
    static const QByteArray text = [] {
        QByteArray sql(kClaimRecordingVersion1);
        const QList<std::pair<QByteArray, QByteArray>> changes = {
            {"p_track geography, out o_vehicle_id", "p_track geography, p_events_found boolean, out o_vehicle_id"},
            {"max_gz_e4, track) values (", "max_gz_e4, track, events_found) values ("},
            {"p_max_gz_e4, p_track) on conflict", "p_max_gz_e4, p_track, p_events_found) on conflict"},
            {"v_old.local_start = p_local_start then",
             "v_old.local_start = p_local_start and (v_old.events_found or not p_events_found) then"},
            {"    delete from trevano.samples ",
             "    delete from trevano.driving_events where vehicle_id = o_vehicle_id and recording_id = "
             "v_old.recording_id;\n    delete from trevano.samples "},
            {"track = p_track, ", "track = p_track, events_found = p_events_found, "},
        };
        for (const auto& [from, to] : changes) {
            Q_ASSERT(sql.count(from) == 1);
            sql.replace(from, to);
        }
        return sql;
    }();
    return text.constData();
}

const QList<Migration>& migrations() {
    static const QList<Migration> list = {
        {1,
         {
             "create schema if not exists trevano",
             "comment on schema trevano is 'Trevano: a library of dashboard-camera recordings'",
             "create table trevano.schema_version (version integer primary key, applied_at timestamptz not "
             "null default now(), applied_by text not null default current_user, program text not null)",
             "create table trevano.vehicles (vehicle_id integer generated always as identity primary key, "
             "name text not null unique, added_at timestamptz not null default now())",
             "create table trevano.recordings ("
             "vehicle_id integer not null references trevano.vehicles (vehicle_id), "
             "recording_id bigint generated always as identity, "
             "card_path text not null, fname text not null, path text not null, size_bytes bigint not null, "
             "local_start timestamp not null, ctime_date integer not null, ctime_time integer not null, "
             "evttype smallint not null, started_at timestamptz not null, ended_at timestamptz not null, "
             "time_source smallint not null, fix_count integer not null, sample_count integer not null, "
             "max_speed_mph real not null, max_gx_e4 integer not null, max_gy_e4 integer not null, "
             "max_gz_e4 integer not null, track geography(MultiPoint, 4326), "
             "added_at timestamptz not null default now(), "
             "primary key (vehicle_id, recording_id), unique (vehicle_id, card_path))",
             "create index recordings_by_vehicle_start on trevano.recordings (vehicle_id, started_at)",
             "create index recordings_by_folder on trevano.recordings (vehicle_id, path)",
             "create index recordings_by_span on trevano.recordings using gist (tstzrange(started_at, "
             "ended_at, '[]'))",
             "create index recordings_by_track on trevano.recordings using gist (track)",
             "create index recordings_by_track_box on trevano.recordings using gist ((track::geometry))",
             "create table trevano.fixes (recorded_at timestamptz not null, recording_id bigint not null, "
             "vehicle_id integer not null, seq integer not null, speed_mph real not null, "
             "position geography(Point, 4326) not null, "
             "primary key (vehicle_id, recording_id, seq, recorded_at)) partition by range (recorded_at)",
             "create index fixes_by_position on trevano.fixes using gist (position)",
             "create table trevano.samples (recorded_at timestamptz not null, recording_id bigint not null, "
             "vehicle_id integer not null, gx_e4 integer not null, gy_e4 integer not null, gz_e4 integer not "
             "null) partition by range (recorded_at)",
             "create index samples_by_recording on trevano.samples (vehicle_id, recording_id)",
             // The months a recording's rows fall in, made when missing (UTC months).
             "create function trevano.ensure_months(p_from timestamptz, p_to timestamptz) returns void "
             "language plpgsql security definer set search_path from current as $$\n"
             "declare\n"
             "    v_month timestamp := date_trunc('month', p_from at time zone 'UTC');\n"
             "    v_last timestamp := date_trunc('month', p_to at time zone 'UTC');\n"
             "    v_table text;\n"
             "    v_name text;\n"
             "begin\n"
             "    if p_to < p_from or v_last > v_month + interval '3 months' then\n"
             "        raise exception 'a recording from % to % cannot be stored', p_from, p_to;\n"
             "    end if;\n"
             "    perform pg_advisory_xact_lock(7526466467213295);\n"
             "    while v_month <= v_last loop\n"
             "        foreach v_table in array array['fixes', 'samples'] loop\n"
             "            v_name := v_table || to_char(v_month, '_YYYY_MM');\n"
             "            if to_regclass(format('trevano.%I', v_name)) is null then\n"
             "                execute format('create table trevano.%I partition of trevano.%I for values "
             "from (%L) to (%L)', v_name, v_table, v_month at time zone 'UTC', (v_month + interval '1 "
             "month') "
             "at time zone 'UTC');\n"
             "            end if;\n"
             "        end loop;\n"
             "        v_month := v_month + interval '1 month';\n"
             "    end loop;\n"
             "end $$",
             kClaimRecordingVersion1,
             "revoke all on function trevano.ensure_months(timestamptz, timestamptz) from public",
             "revoke all on function trevano.claim_recording(text, text, text, text, bigint, timestamp, "
             "integer, integer, smallint, timestamptz, timestamptz, smallint, integer, integer, real, "
             "integer, "
             "integer, integer, geography) from public",
         }},
        // Version 2: the telemetry shift the user gives a recording (ms; positive shows its
        // data later in the picture), within the ten minutes either way the program allows.
        // A rewritten recording (claim_recording) keeps it. It changes only through
        // set_telemetry_shift, which runs with the owner's rights, so a role that may add
        // recordings may shift them without any right to change their rows otherwise; it
        // gives the number of recordings it changed (0: the library holds none of that name).
        {2,
         {
             "alter table trevano.recordings add column telemetry_shift_ms integer not null default 0 "
             "constraint recordings_telemetry_shift_range check (telemetry_shift_ms between -600000 and "
             "600000)",
             "create function trevano.set_telemetry_shift(p_vehicle text, p_path text, p_fname text, "
             "p_shift_ms integer) returns integer "
             "language plpgsql security definer set search_path from current as $$\n"
             "declare\n"
             "    v_count integer;\n"
             "begin\n"
             "    update trevano.recordings r set telemetry_shift_ms = p_shift_ms from trevano.vehicles v "
             "where v.vehicle_id = r.vehicle_id and v.name = p_vehicle and r.path = p_path and r.fname = "
             "p_fname;\n"
             "    get diagnostics v_count = row_count;\n"
             "    return v_count;\n"
             "end $$",
             "revoke all on function trevano.set_telemetry_shift(text, text, text, integer) from public",
         }},
        // Version 3: the driving events found in each recording, kept beside it in the
        // recording's own transaction; recordings.events_found tells a recording whose
        // events were looked for (none found is not "not looked for"). claim_recording takes
        // it too: a recording added before events were kept is rewritten when its card is
        // indexed again, and a rewritten recording's old events go with its old rows.
        {3,
         {
             "alter table trevano.recordings add column events_found boolean not null default false",
             "create table trevano.driving_events (vehicle_id integer not null, recording_id bigint not "
             "null, seq integer not null, kind text not null, start_ms bigint not null, end_ms bigint not "
             "null, peak double precision not null, unit text not null, position geography(Point, 4326), "
             "primary key (vehicle_id, recording_id, seq), foreign key (vehicle_id, recording_id) "
             "references trevano.recordings (vehicle_id, recording_id))",
             "create index driving_events_by_kind on trevano.driving_events (kind, peak)",
             "drop function if exists trevano.claim_recording(text, text, text, text, bigint, timestamp, "
             "integer, "
             "integer, smallint, timestamptz, timestamptz, smallint, integer, integer, real, integer, "
             "integer, integer, geography)",
             claimRecordingVersion3(),
             "revoke all on function trevano.claim_recording(text, text, text, text, bigint, timestamp, "
             "integer, integer, smallint, timestamptz, timestamptz, smallint, integer, integer, real, "
             "integer, integer, integer, geography, boolean) from public",
         }},
    };
    return list;
}

bool libraryExists(PgConnection& connection) {
    return connection
        .execute(
            QStringLiteral("select exists (select 1 from pg_catalog.pg_class c join pg_catalog.pg_namespace "
                           "n on n.oid = c.relnamespace where n.nspname = 'trevano' and c.relname = "
                           "'schema_version')"))
        .boolean(0, 0);
}

} // namespace

bool ServerSchema::hasPostgis(PgConnection& connection) {
    return connection
        .execute(
            QStringLiteral("select exists (select 1 from pg_catalog.pg_extension where extname = 'postgis')"))
        .boolean(0, 0);
}

int ServerSchema::version(PgConnection& connection) {
    if (!libraryExists(connection))
        return 0;
    try {
        return int(
            connection.execute(QStringLiteral("select coalesce(max(version), 0) from trevano.schema_version"))
                .integer(0, 0));
    } catch (const DatabaseError& error) {
        if (error.problem() != DatabaseProblem::NoPermission)
            throw;
        throw DatabaseError(QStringLiteral("The library %1 cannot be read by role %2: it has no right to the "
                                           "library's tables (an administrator can grant it the role %3 with "
                                           "trevano-cli roles).")
                                .arg(connection.serverText(), connection.user(), QLatin1String(kViewerRole)),
                            DatabaseProblem::NoPermission);
    }
}

void ServerSchema::refuseNewer(PgConnection& connection, int version) {
    if (version <= kVersion)
        return;
    throw DatabaseError(
        QStringLiteral("The library %1 was made by a newer Trevano (its tables are of version %2; "
                       "this Trevano knows versions up to %3). Update Trevano to use it; "
                       "nothing was changed.")
            .arg(connection.serverText())
            .arg(version)
            .arg(kVersion),
        DatabaseProblem::NewerLibrary);
}

void ServerSchema::migrate(PgConnection& connection) {
    int current = version(connection);
    refuseNewer(connection, current);
    if (current == kVersion)
        return;
    if (!hasPostgis(connection)) {
        try {
            connection.execute(QStringLiteral("create extension if not exists postgis schema public"));
        } catch (const DatabaseError&) {
            throw DatabaseError(
                QStringLiteral(
                    "The library %1 needs PostGIS, which its database %2 lacks, and role %3 may "
                    "not add it: an administrator can add it with CREATE EXTENSION postgis; (Debian "
                    "package postgresql-15-postgis-3).")
                    .arg(connection.serverText(), connection.database(), connection.user()),
                DatabaseProblem::NoPostgis);
        }
        connection.useLibrarySearchPath();
    }
    for (const Migration& migration : migrations()) {
        if (migration.version <= current)
            continue;
        try {
            PgTransaction transaction(connection);
            connection.execute(QStringLiteral("select pg_advisory_xact_lock($1)"),
                               {std::int64_t(kMigrationLock)});
            // Another program may have applied it while this one waited for the lock.
            current = version(connection);
            refuseNewer(connection, current);
            if (migration.version <= current)
                continue;
            for (const char* statement : migration.statements)
                connection.execute(QLatin1String(statement));
            connection.execute(
                QStringLiteral("insert into trevano.schema_version (version, program) values ($1, "
                               "$2)"),
                {std::int64_t(migration.version), QStringLiteral("Trevano")});
            grantRoles(connection);
            transaction.commit();
            current = migration.version;
        } catch (const DatabaseError& error) {
            if (error.problem() != DatabaseProblem::NoPermission)
                throw;
            throw DatabaseError(
                QStringLiteral("The library %1 needs its tables %2 (version %3), and role %4 may not make "
                               "them: let the database's owner run trevano-cli index (or trevano-cli roles) "
                               "once. Nothing was changed.")
                    .arg(connection.serverText(),
                         current == 0 ? QStringLiteral("created") : QStringLiteral("brought up to date"))
                    .arg(migration.version)
                    .arg(connection.user()),
                DatabaseProblem::NoPermission);
        }
    }
}

void ServerSchema::grantRoles(PgConnection& connection) {
    // Role names are this program's own constants, never a user's text.
    const PgResult roles = connection.execute(
        QStringLiteral("select rolname from pg_catalog.pg_roles where rolname in ($1, $2) order by rolname"),
        {QLatin1String(kIngestRole), QLatin1String(kViewerRole)});
    bool ingest = false, viewer = false;
    for (int row = 0; row < roles.rowCount(); ++row) {
        ingest = ingest || roles.text(row, 0) == QLatin1String(kIngestRole);
        viewer = viewer || roles.text(row, 0) == QLatin1String(kViewerRole);
    }
    QStringList readers;
    if (ingest)
        readers << QLatin1String(kIngestRole);
    if (viewer)
        readers << QLatin1String(kViewerRole);
    if (readers.isEmpty())
        return;
    const QString to = readers.join(QStringLiteral(", "));
    connection.execute(QStringLiteral("grant usage on schema trevano to %1").arg(to));
    connection.execute(QStringLiteral("grant select on all tables in schema trevano to %1").arg(to));
    if (!ingest)
        return;
    // The events' table came with version 3.
    const bool events =
        connection.execute(QStringLiteral("select to_regclass('trevano.driving_events') is not null")).boolean(0, 0);
    connection.execute(QStringLiteral("grant insert on trevano.fixes, trevano.samples%1 to %2")
                           .arg(events ? QStringLiteral(", trevano.driving_events") : QString(),
                                QLatin1String(kIngestRole)));
    connection.execute(QStringLiteral("grant execute on all functions in schema trevano to %1")
                           .arg(QLatin1String(kIngestRole)));
}

} // namespace trevano
