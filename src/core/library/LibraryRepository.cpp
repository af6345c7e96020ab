#include "core/library/LibraryRepository.h"

#include "core/library/SqliteDatabase.h"

namespace trevano {

namespace {

constexpr const char* kIndexNames[] = {"file_data_by_fname", "file_data_by_speed", "file_data_by_gx"};
// by_fname serves the track export and the reports; the two others let the speed and
// G-sensor conditions read a narrow index of their own rows instead of every sample row.
constexpr const char* kIndexColumns[] = {"(fname, datatype)", "(speed, fname) WHERE datatype = 'G'",
                                         "(gx, gy, gz, fname) WHERE datatype = 'M'"};

} // namespace

LibraryRepository::LibraryRepository(SqliteDatabase& database)
    : database_(database) {}

bool LibraryRepository::hasTables() {
    return database_.tableExists(QStringLiteral("file_info")) &&
           database_.tableExists(QStringLiteral("file_data"));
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
    for (std::size_t i = 0; i < std::size(kIndexNames); ++i)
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
    const QString type = sample.type == SampleType::GSensor ? QStringLiteral("M") : QStringLiteral("G");
    insert_sample_->bindAll(
        {fname, type, sample.gx, sample.gy, sample.gz, sample.speed_mph, sample.latitude, sample.longitude});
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

QList<GeoPoint> LibraryRepository::gpsTrack(const QString& fname) {
    SqliteStatement query = database_.prepare(QStringLiteral(
        "select latitude, longitude from file_data where datatype = 'G' and fname = ? order by rowid;"));
    query.bind(1, fname);
    QList<GeoPoint> points;
    while (query.step())
        points << GeoPoint{query.real(0), query.real(1)};
    return points;
}

} // namespace trevano
