#include "core/library/LibraryRepository.h"

#include "core/library/DatabaseError.h"
#include "core/library/LibraryMessages.h"
#include "core/library/SqliteDatabase.h"

#include <QSet>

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
}

void LibraryRepository::createIndexes() {
    for (std::size_t i = 0; i < std::size(kIndexColumns); ++i)
        database_.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON file_data %2;")
                              .arg(QLatin1String(kIndexNames[i]), QLatin1String(kIndexColumns[i])));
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

int LibraryRepository::recordingCount() {
    SqliteStatement query = database_.prepare(QStringLiteral("select count(*) from file_info;"));
    return query.step() ? int(query.integer(0)) : 0;
}

int LibraryRepository::sampleCount() {
    SqliteStatement query = database_.prepare(QStringLiteral("select count(*) from file_data;"));
    return query.step() ? int(query.integer(0)) : 0;
}

QStringList LibraryRepository::recordingsWithGps() {
    SqliteStatement query =
        database_.prepare(QStringLiteral("select fname from file_data where datatype = 'G' group by fname;"));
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
