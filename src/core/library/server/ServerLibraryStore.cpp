/*
 * Reads a library kept on a PostgreSQL server: searches, counts, vehicle lists, tracks, g-sensor
 * figures and recordings' telemetry shifts. Each query is built with StatementWriter, which
 * numbers one placeholder per bound value in the order bind is called and joins conditions with
 * and. Helpers such as placeCondition, endIn and eventCondition bind their own values as they
 * write their SQL. The constructor reads the schema version once and migrates an older library.
 * With version 0, each reading method returns an empty result without querying.
 */
#include "core/library/server/ServerLibraryStore.h"

#include "core/events/DrivingEventNames.h"
#include "core/library/Library.h"
#include "core/library/LibraryDate.h"
#include "core/library/server/ServerSchema.h"
#include "core/sensor/SensorUnits.h"

namespace trevano {

namespace {

// Builds a statement whose values are bound as $1, $2, … in the order they are added.
class StatementWriter {
public:
    explicit StatementWriter(QString sql) { statement_.sql = std::move(sql); }

    QString bind(const SqlValue& value) {
        statement_.values << value;
        // The number is the count of values after the append, so the first bind is $1 and the
        // tenth $10. The SQL may then use a placeholder in any position and any number of times.
        return QStringLiteral("$%1").arg(statement_.values.size());
    }
    // The same value, bound once, written at each of its places.
    QString bindTime(const QDateTime& time) {
        // Example: 1500 binds as a bigint and reads as one and a half seconds after the epoch, in
        // UTC.
        return QStringLiteral("(timestamptz 'epoch' + %1::bigint * interval '1 millisecond')")
            .arg(bind(std::int64_t(time.toMSecsSinceEpoch())));
    }
    // One parenthesised condition, joined to the earlier ones by "and".
    void where(const QString& condition) {
        // Wrapping each condition in parentheses keeps one that holds an or, such as the
        // antimeridian boxes or the start-or-end test, from binding looser than the and that joins
        // it.
        statement_.sql += any_ ? QStringLiteral(" and (") : QStringLiteral(" where (");
        statement_.sql += condition + QLatin1Char(')');
        any_ = true;
    }
    void append(const QString& text) { statement_.sql += text; }
    ServerLibraryStore::Statement statement() const { return statement_; }

private:
    ServerLibraryStore::Statement statement_;
    bool any_ = false;
};

// Binds one placeholder per name. Both callers pass only a non-empty list, since in () is not
// valid SQL.
QString vehicleCondition(StatementWriter& writer, const QStringList& vehicles) {
    QStringList marks;
    for (const QString& vehicle : vehicles)
        marks << writer.bind(vehicle);
    return QStringLiteral("v.name in (%1)").arg(marks.join(QStringLiteral(", ")));
}

// A point of the place as geography, its coordinates bound. With uncached_distance the
// circle is measured by PostGIS's per-row distance (see ServerLibraryStore::search).
QString placeCondition(StatementWriter& writer, const SearchPlace& place, bool uncached_distance) {
    if (place.kind == SearchPlace::Kind::Circle) {
        // On the sphere of the earth's mean radius (use_spheroid false), as the file's
        // search measures.
        const QString centre =
            QStringLiteral("ST_SetSRID(ST_MakePoint(%1::float8, %2::float8), 4326)::geography")
                .arg(writer.bind(place.longitude_deg), writer.bind(place.latitude_deg));
        // centre and radius are each bound once, longitude first because ST_MakePoint takes x then
        // y. arg fills every %1 and %2, so the uncached form reuses the same three parameters in
        // both of its tests.
        const QString radius = writer.bind(place.radius_m) + QStringLiteral("::float8");
        if (uncached_distance)
            // The index's box test that ST_DWithin adds by itself, then the distance.
            return QStringLiteral(
                       "r.track && _ST_Expand(%1, %2) and _ST_DWithinUnCached(r.track, %1, %2, false)")
                .arg(centre, radius);
        return QStringLiteral("ST_DWithin(r.track, %1, %2, false)").arg(centre, radius);
    }
    // Each envelope binds its own four values, in ST_MakeEnvelope's order: west, south, east,
    // north.
    const auto envelope = [&writer, &place](double west, double east) {
        return QStringLiteral("ST_Intersects(r.track::geometry, ST_MakeEnvelope(%1::float8, %2::float8, "
                              "%3::float8, %4::float8, 4326))")
            .arg(writer.bind(west), writer.bind(place.box.south_deg), writer.bind(east),
                 writer.bind(place.box.north_deg));
    };
    if (!place.box.crossesAntimeridian())
        return envelope(place.box.west_deg, place.box.east_deg);
    // A box crossing the antimeridian is split in two: west 170, east -170 becomes 170 to 180 or
    // -180 to -170, binding eight values in all.
    return envelope(place.box.west_deg, 180.0) + QStringLiteral(" or ") +
           envelope(-180.0, place.box.east_deg);
}

// "the recording's first (last) valid fix lies in the place": the track keeps the fixes in
// the order they were recorded. False for a recording without a fix.
QString endIn(StatementWriter& writer, bool first, const NamedPlace& place) {
    // ST_GeometryN counts from 1, so index 1 is the first fix and ST_NumGeometries the last. A
    // null track makes the test null, which coalesce turns into false. Each call binds its own
    // three values.
    return QStringLiteral("coalesce(ST_DWithin(ST_GeometryN(r.track::geometry, %1)::geography, "
                          "ST_SetSRID(ST_MakePoint(%2::float8, %3::float8), 4326)::geography, %4::float8, "
                          "false), false)")
        .arg(first ? QStringLiteral("1") : QStringLiteral("ST_NumGeometries(r.track::geometry)"),
             writer.bind(place.longitude_deg), writer.bind(place.latitude_deg), writer.bind(place.radius_m));
}

// "the recording holds an event of one of the kinds, at least as strong as asked": speeds
// compared in km/h, whatever unit the event was kept in.
QString eventCondition(StatementWriter& writer, const QList<SearchEventCondition>& events) {
    QStringList kinds;
    for (const SearchEventCondition& event : events) {
        QString kind =
            QStringLiteral("(e.kind = %1").arg(writer.bind(DrivingEventNames::kindName(event.kind)));
        // An event kept in mph has its peak multiplied by kKilometresPerMile before the
        // comparison; an event kept in any other unit is compared as stored. Without min_peak,
        // only the kind is tested.
        if (event.min_peak)
            kind += QStringLiteral(" and (case when e.unit = 'mph' then e.peak::float8 * %1::float8 else "
                                   "e.peak::float8 end) >= %2::float8")
                        .arg(writer.bind(SensorUnits::kKilometresPerMile), writer.bind(*event.min_peak));
        kinds << kind + QLatin1Char(')');
    }
    // The kinds are joined by or inside one exists, so a recording qualifies with an event of any
    // one of them.
    return QStringLiteral(
               "exists (select 1 from trevano.driving_events e where e.vehicle_id = r.vehicle_id and "
               "e.recording_id = r.recording_id and (%1))")
        .arg(kinds.join(QStringLiteral(" or ")));
}

QString label(const QString& vehicle, const QString& fname) {
    // Gives vehicle/fname, the name by which tracks, recordingsWithGSensor and ecoFigures report a
    // recording.
    return vehicle + QLatin1Char('/') + fname;
}

// "where r.… and v.name in (…)" of the per-recording reports.
void recordingsOf(StatementWriter& writer, const QString& condition, const QStringList& vehicles) {
    // The fixed condition comes first; the vehicle filter is added only when names are given.
    writer.where(condition);
    if (!vehicles.isEmpty())
        writer.where(vehicleCondition(writer, vehicles));
}

} // namespace

ServerLibraryStore::ServerLibraryStore(const LibraryAddress& address)
    : connection_(address) {
    // An older library, with a version above 0 and below kVersion, is migrated at once and then
    // counted as current. Version 0, meaning no tables, is left as it is.
    version_ = ServerSchema::version(connection_);
    ServerSchema::refuseNewer(connection_, version_);
    if (version_ > 0 && version_ < ServerSchema::kVersion) {
        ServerSchema::migrate(connection_);
        version_ = ServerSchema::kVersion;
    }
}

// Answered from the version read at construction, without a query. requireLibraryTables gives the
// same answer and does not throw.
bool ServerLibraryStore::hasTables() {
    return version_ > 0;
}

bool ServerLibraryStore::requireLibraryTables() {
    return version_ > 0;
}

ServerLibraryStore::Statement ServerLibraryStore::searchStatement(const SearchCriteria& criteria,
                                                                  bool uncached_distance) {
    // search() reads columns 0 to 10 back by index. The last column is null, or holds one
    // kind=count entry per event kind, joined by commas.
    StatementWriter writer(QStringLiteral(
        "select v.name, r.fname, r.ctime_date, r.ctime_time, r.size_bytes, r.path, r.evttype, (extract(epoch "
        "from r.started_at) * 1000)::bigint, (extract(epoch from r.ended_at) * 1000)::bigint, "
        "r.events_found, (select string_agg(e.kind || '=' || e.n, ',') from (select kind, count(*) n from "
        "trevano.driving_events e where e.vehicle_id = r.vehicle_id and e.recording_id = r.recording_id "
        "group by kind) e) from trevano.recordings r join trevano.vehicles v on v.vehicle_id = "
        "r.vehicle_id"));
    if (criteria.kind_filter && !criteria.all_kinds) {
        // Kinds are the program's own numbers; parking recordings are stored as 0 and
        // told apart by their names afterwards (SearchPathFilter).
        QStringList kinds;
        if (criteria.normal || criteria.parking)
            kinds << QStringLiteral("0");
        if (criteria.event)
            kinds << QStringLiteral("1");
        if (criteria.manual)
            kinds << QStringLiteral("3");
        // With kind filtering on but no kind chosen, evttype = 255 takes the place of an empty in
        // (), which SQL does not allow.
        writer.where(kinds.isEmpty()
                         ? QStringLiteral("r.evttype = 255")
                         : QStringLiteral("r.evttype in (%1)").arg(kinds.join(QStringLiteral(", "))));
    }
    // Both ends are inclusive, compared with ctime_date as LibraryDate day numbers.
    if (criteria.date_filter)
        writer.where(QStringLiteral("r.ctime_date >= %1 and r.ctime_date <= %2")
                         .arg(writer.bind(std::int64_t(LibraryDate::dayNumber(criteria.from))),
                              writer.bind(std::int64_t(LibraryDate::dayNumber(criteria.to)))));
    if (criteria.gsensor_filter) {
        // Each threshold is bound once and used, as %1 to %3, in both the recording-level test and
        // the per-sample test.
        const QString x = writer.bind(criteria.gx_above);
        const QString y = writer.bind(criteria.gy_above);
        const QString z = writer.bind(criteria.gz_above);
        // The recording's largest values first: only a recording above all three can hold a
        // sample that is.
        writer.where(
            QStringLiteral(
                "r.max_gx_e4::float8 / 10000 > %1::float8 and r.max_gy_e4::float8 / 10000 > %2::float8 "
                "and r.max_gz_e4::float8 / 10000 > %3::float8 and exists (select 1 from trevano.samples "
                "s where s.vehicle_id = r.vehicle_id and s.recording_id = r.recording_id and "
                "s.recorded_at between r.started_at and r.ended_at and s.gx_e4::float8 / 10000 > "
                "%1::float8 and s.gy_e4::float8 / 10000 > %2::float8 and s.gz_e4::float8 / 10000 > "
                "%3::float8)")
                .arg(x, y, z));
    }
    // fix_count > 0 keeps recordings without fixes out, whatever max_speed_mph holds.
    if (criteria.speed_filter)
        writer.where(QStringLiteral("r.fix_count > 0 and r.max_speed_mph > %1::float8")
                         .arg(writer.bind(criteria.speed_above_mph)));
    if (!criteria.vehicles.isEmpty())
        writer.where(vehicleCondition(writer, criteria.vehicles));
    // Both ranges are closed, so touching ends count: a recording from 10:00 to 10:05 matches a
    // search from 10:05 to 11:00.
    if (criteria.time_filter)
        writer.where(QStringLiteral("tstzrange(r.started_at, r.ended_at, '[]') && tstzrange(%1, %2, '[]')")
                         .arg(writer.bindTime(criteria.from_time), writer.bindTime(criteria.to_time)));
    if (criteria.place.isSet())
        writer.where(placeCondition(writer, criteria.place, uncached_distance));
    if (!criteria.events.isEmpty())
        writer.where(eventCondition(writer, criteria.events));
    // Matches when the first or the last fix lies in the place. The or stays inside the
    // parentheses that where adds.
    if (criteria.starts_or_ends_at)
        writer.where(endIn(writer, true, *criteria.starts_or_ends_at) + QStringLiteral(" or ") +
                     endIn(writer, false, *criteria.starts_or_ends_at));
    // Each not_parked_at place drops recordings whose first and last fix both lie in it. A
    // recording without fixes is kept, since endIn gives false for it.
    for (const NamedPlace& parked : criteria.not_parked_at)
        writer.where(
            QStringLiteral("not (%1 and %2)").arg(endIn(writer, true, parked), endIn(writer, false, parked)));
    // collate "C" orders names by bytes, so the order does not depend on the server's locale.
    writer.append(QStringLiteral(" order by r.started_at, v.name collate \"C\", r.card_path collate \"C\""));
    return writer.statement();
}

QList<LibraryRecording> ServerLibraryStore::search(const SearchCriteria& criteria) {
    // A place that cannot be searched fails before any query is sent.
    if (const QString problem = criteria.place.problem(); !problem.isEmpty())
        throw DatabaseError(problem);
    QList<LibraryRecording> found;
    if (version_ == 0)
        return found;
    // PostGIS's ST_DWithin on geography keeps a tree of the argument that stays the same
    // from row to row (the circle's centre) and builds one of the other for every row: for
    // a recording's minute of fixes that costs about three times the distance itself
    // (a week of 20 vehicles, 2 km: 97-196 ms against 34-74 ms, the same recordings).
    // Its uncached form, where this PostGIS has it, measures each row directly.
    if (criteria.place.isSet() && criteria.place.kind == SearchPlace::Kind::Circle && !uncached_distance_)
        uncached_distance_ =
            connection_
                .execute(QStringLiteral("select to_regprocedure('_st_dwithinuncached(geography, geography, "
                                        "double precision, boolean)') is not null"))
                .boolean(0, 0);
    // uncached_distance_ is probed only while it is empty. Once set, to false as well as true, it
    // is reused for the store's life. to_regprocedure gives null when no such function exists, so
    // the plain ST_DWithin form is used then. Searches without a circle leave it unset and use
    // false.
    const Statement statement = searchStatement(criteria, uncached_distance_.value_or(false));
    const PgResult rows = connection_.execute(statement.sql, statement.values);
    found.reserve(rows.rowCount());
    for (int row = 0; row < rows.rowCount(); ++row) {
        LibraryRecording recording;
        recording.vehicle = rows.text(row, 0);
        recording.fname = rows.text(row, 1);
        recording.ctime_date = rows.integer(row, 2);
        recording.ctime_time = rows.integer(row, 3);
        recording.size = rows.text(row, 4);
        recording.path = rows.text(row, 5);
        recording.evttype = int(rows.integer(row, 6));
        recording.start_utc_ms = rows.integer(row, 7);
        recording.end_utc_ms = rows.integer(row, 8);
        // Counts are filled only for recordings whose events were looked for. Entries with a kind
        // name that is not known are dropped, and an empty list gives empty counts.
        if (rows.boolean(row, 9)) {
            DrivingEventCounts counts;
            for (const QString& kind_count : rows.text(row, 10).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const std::optional<DrivingEventKind> kind =
                    DrivingEventNames::kindFromName(kind_count.section(QLatin1Char('='), 0, 0));
                if (kind)
                    counts.add(*kind, kind_count.section(QLatin1Char('='), 1).toInt());
            }
            recording.event_counts = counts;
        }
        found << recording;
    }
    return found;
}

int ServerLibraryStore::recordingCount() {
    if (version_ == 0)
        return 0;
    return int(connection_.execute(QStringLiteral("select count(*) from trevano.recordings")).integer(0, 0));
}

int ServerLibraryStore::sampleCount() {
    if (version_ == 0)
        return 0;
    // coalesce makes an empty table give 0 rather than null.
    return int(connection_
                   .execute(QStringLiteral(
                       "select coalesce(sum(fix_count + sample_count), 0) from trevano.recordings"))
                   .integer(0, 0));
}

QStringList ServerLibraryStore::vehicles() {
    QStringList names;
    if (version_ == 0)
        return names;
    // Lists only vehicles with at least one recording, in byte order.
    const PgResult rows = connection_.execute(QStringLiteral(
        "select v.name from trevano.vehicles v where exists (select 1 from trevano.recordings r where "
        "r.vehicle_id = v.vehicle_id) order by v.name collate \"C\""));
    for (int row = 0; row < rows.rowCount(); ++row)
        names << rows.text(row, 0);
    return names;
}

QList<RecordingTrack> ServerLibraryStore::tracks(const QStringList& vehicles, const Progress& progress) {
    QList<RecordingTrack> tracks;
    if (version_ == 0)
        return tracks;
    StatementWriter writer(QStringLiteral("select r.vehicle_id, r.recording_id, v.name, r.fname, "
                                          "r.started_at, r.ended_at from trevano.recordings "
                                          "r join trevano.vehicles v on v.vehicle_id = r.vehicle_id"));
    // Only recordings with at least one fix get a track.
    recordingsOf(writer, QStringLiteral("r.fix_count > 0"), vehicles);
    writer.append(QStringLiteral(" order by v.name collate \"C\", r.fname collate \"C\", r.recording_id"));
    const Statement statement = writer.statement();
    const PgResult recordings = connection_.execute(statement.sql, statement.values);
    tracks.reserve(recordings.rowCount());
    for (int row = 0; row < recordings.rowCount(); ++row) {
        if (progress)
            progress(row, recordings.rowCount());
        // One prepared query per recording, sent after progress is reported for it. Points come
        // back in seq order, latitude (ST_Y) first to match TrackFix. The recording's start and
        // end, passed back as the server's own text, bound the fixes by time.
        const PgResult points = connection_.executePrepared(
            "trevano_track",
            "select ST_Y(position::geometry), ST_X(position::geometry) from trevano.fixes where vehicle_id = "
            "$1 "
            "and recording_id = $2 and recorded_at between $3 and $4 order by seq",
            {std::int64_t(recordings.integer(row, 0)), std::int64_t(recordings.integer(row, 1)),
             recordings.text(row, 4), recordings.text(row, 5)});
        RecordingTrack track{label(recordings.text(row, 2), recordings.text(row, 3)), {}};
        track.points.reserve(points.rowCount());
        for (int point = 0; point < points.rowCount(); ++point)
            track.points << TrackFix{points.real(point, 0), points.real(point, 1)};
        tracks << track;
    }
    return tracks;
}

QStringList ServerLibraryStore::recordingsWithGSensor(const QStringList& vehicles) {
    QStringList names;
    if (version_ == 0)
        return names;
    StatementWriter writer(
        QStringLiteral("select v.name, r.fname from trevano.recordings r join trevano.vehicles "
                       "v on v.vehicle_id = r.vehicle_id"));
    recordingsOf(writer, QStringLiteral("r.sample_count > 0"), vehicles);
    writer.append(QStringLiteral(" order by v.name collate \"C\", r.fname collate \"C\", r.recording_id"));
    const Statement statement = writer.statement();
    const PgResult rows = connection_.execute(statement.sql, statement.values);
    for (int row = 0; row < rows.rowCount(); ++row)
        names << label(rows.text(row, 0), rows.text(row, 1));
    return names;
}

EcoReportFigures ServerLibraryStore::ecoFigures(const std::array<double, kEcoAxisCount>& thresholds_g,
                                                const QStringList& vehicles, const Progress& progress) {
    EcoReportFigures report;
    report.thresholds_g = thresholds_g;
    if (version_ == 0)
        return report;
    // The writer starts with no SQL. The three thresholds are bound first as $1 to $3, and the
    // text naming them is appended afterwards; the vehicle names bound by recordingsOf become $4
    // onward.
    StatementWriter writer{QString()};
    const QString x = writer.bind(Library::ecoComparedThreshold(thresholds_g[0]));
    const QString y = writer.bind(Library::ecoComparedThreshold(thresholds_g[1]));
    const QString z = writer.bind(Library::ecoComparedThreshold(thresholds_g[2]));
    // Counts compare the stored value (ten-thousandths of g, read as the double the file
    // holds) with the threshold; means are exact decimals turned into doubles once.
    writer.append(
        QStringLiteral(
            "select v.name, r.fname, count(*) filter (where abs(s.gx_e4)::float8 / 10000 > %1::float8), "
            "count(*) "
            "filter (where abs(s.gy_e4)::float8 / 10000 > %2::float8), count(*) filter (where "
            "abs(s.gz_e4)::float8 / 10000 > %3::float8), (avg(abs(s.gx_e4)) / 10000)::float8, "
            "(avg(abs(s.gy_e4)) / 10000)::float8, (avg(abs(s.gz_e4)) / 10000)::float8 from "
            "trevano.recordings r "
            "join trevano.vehicles v on v.vehicle_id = r.vehicle_id join trevano.samples s on s.vehicle_id = "
            "r.vehicle_id and s.recording_id = r.recording_id and s.recorded_at between r.started_at and "
            "r.ended_at")
            .arg(x, y, z));
    // The inner join and grouping leave out any recording with no sample inside its time span, so
    // report.files can be shorter than the list of recordings with sample_count > 0.
    recordingsOf(writer, QStringLiteral("r.sample_count > 0"), vehicles);
    writer.append(
        QStringLiteral(" group by v.name, r.fname, r.vehicle_id, r.recording_id order by v.name collate "
                       "\"C\", r.fname collate \"C\", r.recording_id"));
    const Statement statement = writer.statement();
    const PgResult rows = connection_.execute(statement.sql, statement.values);
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (progress)
            progress(row, rows.rowCount());
        EcoFileFigures figures;
        figures.fname = label(rows.text(row, 0), rows.text(row, 1));
        for (int axis = 0; axis < kEcoAxisCount; ++axis) {
            // Columns 2 to 4 hold the counts and 5 to 7 the means, one per axis. The report sums
            // both over all files.
            figures.violation_count[axis] = rows.integer(row, 2 + axis);
            figures.mean_abs_g[axis] = rows.real(row, 5 + axis);
            report.mean_sum_g[axis] += figures.mean_abs_g[axis];
            report.violation_total[axis] += figures.violation_count[axis];
        }
        report.files << std::move(figures);
    }
    return report;
}

QList<LibraryStore::ShiftedRecording> ServerLibraryStore::telemetryShifts(const QString& fname) {
    QList<ShiftedRecording> found;
    if (version_ == 0)
        return found;
    // Returns the recordings of that file name for every vehicle, each with its shift.
    const PgResult rows = connection_.execute(
        QStringLiteral("select v.name, r.fname, r.ctime_date, r.ctime_time, r.size_bytes, r.path, r.evttype, "
                       "r.telemetry_shift_ms from trevano.recordings r join trevano.vehicles v on "
                       "v.vehicle_id = r.vehicle_id where r.fname = $1 order by v.name collate \"C\", "
                       "r.card_path collate \"C\""),
        {fname});
    for (int row = 0; row < rows.rowCount(); ++row) {
        ShiftedRecording shifted;
        shifted.recording.vehicle = rows.text(row, 0);
        shifted.recording.fname = rows.text(row, 1);
        shifted.recording.ctime_date = rows.integer(row, 2);
        shifted.recording.ctime_time = rows.integer(row, 3);
        shifted.recording.size = rows.text(row, 4);
        shifted.recording.path = rows.text(row, 5);
        shifted.recording.evttype = int(rows.integer(row, 6));
        shifted.telemetry_shift_ms = std::int32_t(rows.integer(row, 7));
        found << shifted;
    }
    return found;
}

void ServerLibraryStore::setTelemetryShift(const LibraryRecording& recording, std::int32_t shift_ms) {
    const PgResult changed = connection_.execute(
        QStringLiteral("select trevano.set_telemetry_shift($1::text, $2::text, $3::text, $4::integer)"),
        {recording.vehicle, recording.path, recording.fname, std::int64_t(shift_ms)});
    // set_telemetry_shift's result is read as a count of rows changed. A count of 0 means the
    // recording is no longer in the library, and that is reported as an error.
    if (changed.integer(0, 0) == 0)
        throw DatabaseError(QStringLiteral("The library %1 no longer holds %2 of vehicle %3: its telemetry "
                                           "shift was not kept.")
                                .arg(connection_.serverText(), recording.fname, recording.vehicle));
}

} // namespace trevano
