#include "core/library/LibraryRepository.h"

#include "core/events/DrivingEventNames.h"
#include "core/library/DatabaseError.h"
#include "core/library/LibraryMessages.h"
#include "core/library/SqliteDatabase.h"

#include <QSet>

#include <sqlite3.h>

namespace trevano {

namespace {

constexpr const char* kIndexNames[] = {"file_data_by_fname", "file_data_gps_by_fname", "file_data_by_speed",
                                       "file_data_by_gx"};
// by_fname serves the track export, the reports and the G-sensor search; gps_by_fname the
// speed search. Both searches look into each recording's own samples and stop at the
// first one above the thresholds. (by_speed and by_gx, found in older libraries, are
// only dropped.)
constexpr const char* kIndexColumns[] = {"(fname, datatype, gx, gy, gz)",
                                         "(fname, speed) WHERE datatype = 'G'"};

const QStringList kFileInfoColumns = {"fname", "ctime_date", "ctime_time", "size", "path", "evttype"};
const QStringList kFileDataColumns = {"fname", "datatype", "gx",       "gy",
                                      "gz",    "speed",    "latitude", "longitude"};

} // namespace

QString LibraryRepository::placeholders(qsizetype count) {
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

qint64 LibraryRepository::sqlite3LastRowid() {
    return sqlite3_last_insert_rowid(database_.handle());
}

LibraryRepository::LibraryRepository(SqliteDatabase& database)
    : database_(database) {}

bool LibraryRepository::hasTables() {
    return database_.tableExists(QStringLiteral("file_info")) &&
           database_.tableExists(QStringLiteral("file_data"));
}

bool LibraryRepository::requireLibraryTables() {
    SqliteStatement tables = database_.prepare(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%';"));
    if (!tables.step() || tables.integer(0) == 0)
        return false;
    const auto hasColumns = [this](const QString& table, const QStringList& wanted) {
        SqliteStatement columns =
            database_.prepare(QStringLiteral("SELECT lower(name) FROM pragma_table_info(?);"));
        columns.bind(1, table);
        QSet<QString> found;
        while (columns.step())
            found.insert(columns.text(0));
        for (const QString& column : wanted)
            if (!found.contains(column))
                return false;
        return true;
    };
    if (!hasColumns(QStringLiteral("file_info"), kFileInfoColumns) ||
        !hasColumns(QStringLiteral("file_data"), kFileDataColumns))
        throw DatabaseError(LibraryMessages::damaged(database_.path()), DatabaseProblem::Damaged);
    return true;
}

void LibraryRepository::emptyTables() {
    for (const char* index : kIndexNames)
        database_.execute(QStringLiteral("DROP INDEX IF EXISTS %1;").arg(QLatin1String(index)));
    if (database_.tableExists(QStringLiteral("file_info")))
        database_.execute(QStringLiteral("DELETE from file_info"));
    else
        database_.execute(QLatin1String(kCreateFileInfo));
    if (database_.tableExists(QStringLiteral("file_data")))
        database_.execute(QStringLiteral("DELETE from file_data"));
    else
        database_.execute(QLatin1String(kCreateFileData));
    // The side tables are made anew: a file of an older build gets them here.
    database_.execute(QStringLiteral("DROP TABLE IF EXISTS recording_place;"));
    database_.execute(QStringLiteral("DROP TABLE IF EXISTS recording_facts;"));
    database_.execute(QStringLiteral("DROP TABLE IF EXISTS driving_event;"));
    database_.execute(QLatin1String(kCreateRecordingFacts));
    database_.execute(QLatin1String(kCreateRecordingPlace));
    database_.execute(QLatin1String(kCreateDrivingEvent));
}

void LibraryRepository::createIndexes() {
    for (std::size_t i = 0; i < std::size(kIndexColumns); ++i)
        database_.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON file_data %2;")
                              .arg(QLatin1String(kIndexNames[i]), QLatin1String(kIndexColumns[i])));
    if (hasRecordingFacts()) {
        database_.execute(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS recording_facts_by_start ON recording_facts (start_utc_ms);"));
        database_.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS recording_facts_by_vehicle ON "
                                         "recording_facts (vehicle, start_utc_ms);"));
    }
    if (hasDrivingEvents())
        database_.execute(
            QStringLiteral("CREATE INDEX IF NOT EXISTS driving_event_by_fname ON driving_event (fname, kind);"));
}

bool LibraryRepository::hasDrivingEvents() {
    return database_.tableExists(QStringLiteral("driving_event"));
}

void LibraryRepository::insertDrivingEvents(const QString& fname, const std::vector<DrivingEvent>& events) {
    if (events.empty())
        return;
    if (!insert_event_)
        insert_event_.emplace(database_.prepare(
            QStringLiteral("INSERT INTO driving_event(fname, kind, start_ms, end_ms, peak, unit, latitude, "
                           "longitude) VALUES (?,?,?,?,?,?,?,?);")));
    for (const DrivingEvent& event : events) {
        insert_event_->bindAll(
            {fname, DrivingEventNames::kindName(event.kind), std::int64_t(event.start_ms),
             std::int64_t(event.end_ms), event.peak, DrivingEventNames::unitText(event.unit),
             event.position ? SqlValue(event.position->latitude_deg) : SqlValue(),
             event.position ? SqlValue(event.position->longitude_deg) : SqlValue()});
        insert_event_->run();
    }
}

QHash<QString, DrivingEventCounts> LibraryRepository::drivingEventCounts() {
    QHash<QString, DrivingEventCounts> counts;
    if (!hasDrivingEvents())
        return counts;
    SqliteStatement query =
        database_.prepare(QStringLiteral("select fname, kind, count(*) from driving_event group by fname, kind;"));
    while (query.step())
        if (const std::optional<DrivingEventKind> kind = DrivingEventNames::kindFromName(query.text(1)))
            counts[query.text(0)].add(*kind, int(query.integer(2)));
    return counts;
}

bool LibraryRepository::hasRecordingFacts() {
    return database_.tableExists(QStringLiteral("recording_facts")) &&
           database_.tableExists(QStringLiteral("recording_place"));
}

void LibraryRepository::insertRecordingFacts(const QString& fname, const QString& vehicle,
                                             const RecordingFacts& facts) {
    if (!insert_facts_)
        insert_facts_.emplace(database_.prepare(QStringLiteral(
            "INSERT INTO recording_facts(fname, vehicle, start_utc_ms, end_utc_ms, time_source) "
            "VALUES (?,?,?,?,?);")));
    insert_facts_->bindAll({fname, vehicle, std::int64_t(facts.start_utc_ms), std::int64_t(facts.end_utc_ms),
                            std::int64_t(facts.time_source)});
    insert_facts_->run();
    if (!facts.bounds)
        return;
    if (!insert_place_)
        insert_place_.emplace(database_.prepare(QStringLiteral(
            "INSERT INTO recording_place(id, min_lat, max_lat, min_lon, max_lon) VALUES (?,?,?,?,?);")));
    insert_place_->bindAll({std::int64_t(sqlite3LastRowid()), facts.bounds->south_deg,
                            facts.bounds->north_deg, facts.bounds->west_deg, facts.bounds->east_deg});
    insert_place_->run();
}

QHash<QString, LibraryRepository::Facts> LibraryRepository::recordingFacts() {
    QHash<QString, Facts> facts;
    if (!hasRecordingFacts())
        return facts;
    SqliteStatement query = database_.prepare(
        QStringLiteral("select fname, vehicle, start_utc_ms, end_utc_ms from recording_facts;"));
    while (query.step())
        facts.insert(query.text(0), Facts{query.text(1), query.integer(2), query.integer(3)});
    return facts;
}

QStringList LibraryRepository::vehicles() {
    QStringList names;
    if (!hasRecordingFacts())
        return names;
    SqliteStatement query = database_.prepare(
        QStringLiteral("select distinct vehicle from recording_facts where vehicle <> '' order by vehicle;"));
    while (query.step())
        names << query.text(0);
    return names;
}

void LibraryRepository::insertRecording(const LibraryRecording& recording) {
    if (!insert_recording_)
        insert_recording_.emplace(
            database_.prepare(QStringLiteral("INSERT INTO file_info(fname, ctime_date, ctime_time, size, "
                                             "path, evttype) VALUES (?,?,?,?,?,?);")));
    insert_recording_->bindAll({recording.fname, std::int64_t(recording.ctime_date),
                                std::int64_t(recording.ctime_time), recording.size, recording.path,
                                std::int64_t(recording.evttype)});
    insert_recording_->run();
}

void LibraryRepository::insertSample(const QString& fname, const LibrarySample& sample) {
    if (!insert_sample_)
        insert_sample_.emplace(database_.prepare(
            QStringLiteral("INSERT INTO file_data(fname, datatype, gx, gy, gz, speed, latitude, longitude) "
                           "VALUES (?,?,?,?,?,?,?,?);")));
    // A recording's samples come in a row: convert its name once.
    if (fname != insert_sample_fname_) {
        insert_sample_fname_ = fname;
        insert_sample_fname_utf8_ = fname.toUtf8();
    }
    insert_sample_->bindUtf8(1, insert_sample_fname_utf8_)
        .bindUtf8(2, sample.type == SampleType::GSensor ? QByteArrayView("M") : QByteArrayView("G"))
        .bindReal(3, sample.gx)
        .bindReal(4, sample.gy)
        .bindReal(5, sample.gz)
        .bindReal(6, sample.speed_mph)
        .bindReal(7, sample.latitude)
        .bindReal(8, sample.longitude);
    insert_sample_->run();
}

QList<LibraryRecording> LibraryRepository::recordings(const SearchStatement& statement) {
    SqliteStatement query = database_.prepare(statement.sql);
    query.bindAll(statement.values);
    QList<LibraryRecording> rows;
    while (query.step()) {
        LibraryRecording row;
        row.fname = query.text(0);
        row.ctime_date = query.integer(1);
        row.ctime_time = query.integer(2);
        row.size = query.text(3);
        row.path = query.text(4);
        row.evttype = int(query.integer(5));
        rows << row;
    }
    return rows;
}

std::optional<std::pair<LibraryRecording, std::int32_t>>
LibraryRepository::recordingWithShift(const QString& fname) {
    const bool shifts = database_.tableExists(QStringLiteral("telemetry_shift"));
    SqliteStatement query = database_.prepare(
        shifts ? QStringLiteral("select i.fname, i.ctime_date, i.ctime_time, i.size, i.path, i.evttype, "
                                "coalesce(s.shift_ms, 0) from file_info i left join telemetry_shift s on "
                                "s.fname = i.fname where i.fname = ?;")
               : QStringLiteral("select fname, ctime_date, ctime_time, size, path, evttype, 0 from file_info "
                                "where fname = ?;"));
    query.bind(1, fname);
    if (!query.step())
        return std::nullopt;
    LibraryRecording row;
    row.fname = query.text(0);
    row.ctime_date = query.integer(1);
    row.ctime_time = query.integer(2);
    row.size = query.text(3);
    row.path = query.text(4);
    row.evttype = int(query.integer(5));
    return std::make_pair(row, std::int32_t(query.integer(6)));
}

void LibraryRepository::setTelemetryShift(const QString& fname, std::int32_t shift_ms) {
    database_.execute(QLatin1String(kCreateTelemetryShift));
    SqliteStatement statement =
        shift_ms == 0
            ? database_.prepare(QStringLiteral("DELETE FROM telemetry_shift WHERE fname = ?;"))
            : database_.prepare(QStringLiteral(
                  "INSERT INTO telemetry_shift(fname, shift_ms) VALUES (?, ?) ON CONFLICT(fname) DO "
                  "UPDATE SET shift_ms = excluded.shift_ms;"));
    statement.bind(1, fname);
    if (shift_ms != 0)
        statement.bind(2, std::int64_t(shift_ms));
    statement.run();
}

int LibraryRepository::recordingCount() {
    SqliteStatement query = database_.prepare(QStringLiteral("select count(*) from file_info;"));
    return query.step() ? int(query.integer(0)) : 0;
}

int LibraryRepository::sampleCount() {
    SqliteStatement query = database_.prepare(QStringLiteral("select count(*) from file_data;"));
    return query.step() ? int(query.integer(0)) : 0;
}

QStringList LibraryRepository::recordingsWithGps(const QStringList& vehicles) {
    SqliteStatement query =
        vehicles.isEmpty()
            ? database_.prepare(
                  QStringLiteral("select fname from file_data where datatype = 'G' group by fname;"))
            : database_.prepare(
                  QStringLiteral(
                      "select fname from file_data where datatype = 'G' and fname in (select fname "
                      "from recording_facts where vehicle in (%1)) group by fname;")
                      .arg(placeholders(vehicles.size())));
    int index = 1;
    for (const QString& vehicle : vehicles)
        query.bind(index++, vehicle);
    QStringList names;
    while (query.step())
        names << query.text(0);
    return names;
}

QList<TrackFix> LibraryRepository::gpsTrack(const QString& fname) {
    SqliteStatement query = database_.prepare(QStringLiteral(
        "select latitude, longitude from file_data where datatype = 'G' and fname = ? order by rowid;"));
    query.bind(1, fname);
    QList<TrackFix> points;
    while (query.step())
        points << TrackFix{query.real(0), query.real(1)};
    return points;
}

} // namespace trevano
