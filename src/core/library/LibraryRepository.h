#pragma once

#include "core/events/DrivingEvent.h"
#include "core/events/DrivingEventCounts.h"
#include "core/library/LibraryRecording.h"
#include "core/library/LibrarySample.h"
#include "core/library/RecordingFacts.h"
#include "core/library/RecordingTrack.h"
#include "core/library/SearchStatement.h"
#include "core/library/SqliteStatement.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace trevano {

class SqliteDatabase;

// All SQL over blackbox.db: the schema, the build's inserts and the readers' queries.
// Every value is bound as a parameter.
class LibraryRepository {
public:
    static constexpr const char* kCreateFileInfo =
        "CREATE TABLE file_info ([fname] VARCHAR (255) NOT NULL PRIMARY KEY, [ctime_date] INTEGER NOT NULL,"
        "[ctime_time] INTEGER NOT NULL,[size] VARCHAR(15) NOT NULL, [path] VARCHAR (255) NOT NULL,"
        "[evttype] INTEGER NOT NULL);";
    static constexpr const char* kCreateFileData =
        "CREATE TABLE file_data ([fname] VARCHAR (255), [datatype] VARCHAR (1), [gx] FLOAT, [gy] FLOAT, [gz] "
        "FLOAT,"
        "[speed] FLOAT, [latitude] FLOAT, [longitude] FLOAT);";

    // Beside the two described tables, which keep their columns and values exactly: each
    // recording's vehicle and time span (recording_facts), and the box of its valid fixes
    // in an R*Tree (recording_place, keyed by recording_facts.id), for the searches by
    // vehicle, time and place. The build keeps them in step; a file an older build made
    // has neither, and those searches then ask for a new build.
    static constexpr const char* kCreateRecordingFacts =
        "CREATE TABLE recording_facts (id INTEGER PRIMARY KEY, fname TEXT NOT NULL UNIQUE, vehicle TEXT NOT "
        "NULL, start_utc_ms INTEGER NOT NULL, end_utc_ms INTEGER NOT NULL, time_source INTEGER NOT NULL);";
    static constexpr const char* kCreateRecordingPlace =
        "CREATE VIRTUAL TABLE recording_place USING rtree(id, min_lat, max_lat, min_lon, max_lon);";

    // The driving events the build found in each recording (kind as the events command names
    // it; start and end in ms from the recording's start; the peak in its unit: g, s, km/h
    // or mph; the place of the peak where a fix tells). Made anew by every build, like the
    // other side tables; a file an older build made has none, and the searches by event
    // then ask for a new build.
    static constexpr const char* kCreateDrivingEvent =
        "CREATE TABLE driving_event (fname TEXT NOT NULL, kind TEXT NOT NULL, start_ms INTEGER NOT NULL, "
        "end_ms INTEGER NOT NULL, peak REAL NOT NULL, unit TEXT NOT NULL, latitude REAL, longitude REAL);";

    // The telemetry shift the user gave a recording (ms; positive shows its data later), by
    // the recording's name as file_info keys it. Made when the first shift is kept and never
    // emptied by a build, so a recording added again keeps its shift.
    static constexpr const char* kCreateTelemetryShift =
        "CREATE TABLE IF NOT EXISTS telemetry_shift (fname TEXT NOT NULL PRIMARY KEY, shift_ms INTEGER NOT "
        "NULL);";

    // A recording's vehicle and time span, as recording_facts holds them.
    struct Facts {
        QString vehicle;
        qint64 start_utc_ms = 0;
        qint64 end_utc_ms = 0;
    };

    explicit LibraryRepository(SqliteDatabase& database);

    bool hasTables();
    // False when the file holds no table at all (a new, empty file). Throws DatabaseError
    // (DatabaseProblem::Damaged, a sentence naming the file) when it holds tables that
    // are not the library's: another program's database, or file_info / file_data
    // without their columns.
    bool requireLibraryTables();
    // Empties both tables, creating those that are missing. The search indexes are
    // dropped too: filling unindexed tables and indexing once at the end is much faster.
    void emptyTables();
    // The indexes the search, the track export and the reports rely on for speed.
    void createIndexes();

    void insertRecording(const LibraryRecording& recording);
    void insertSample(const QString& fname, const LibrarySample& sample);
    void insertRecordingFacts(const QString& fname, const QString& vehicle, const RecordingFacts& facts);
    void insertDrivingEvents(const QString& fname, const std::vector<DrivingEvent>& events);

    // Whether the file has the side tables (a build by this version made it).
    bool hasRecordingFacts();
    // Whether the file keeps the recordings' driving events (a build by this version made it).
    bool hasDrivingEvents();
    // The events by kind of every recording that holds any, by name (a recording of a file
    // that keeps events and is not here holds none).
    QHash<QString, DrivingEventCounts> drivingEventCounts();
    // Every recording's facts by name; empty without the side tables.
    QHash<QString, Facts> recordingFacts();
    // The distinct vehicle names, sorted; empty without the side tables.
    QStringList vehicles();

    QList<LibraryRecording> recordings(const SearchStatement& statement);
    // The recording of that name (file_info's key) with the telemetry shift kept for it
    // (0 when none is); nothing when the library does not hold it.
    std::optional<std::pair<LibraryRecording, std::int32_t>> recordingWithShift(const QString& fname);
    // Keeps a recording's telemetry shift (0 forgets it).
    void setTelemetryShift(const QString& fname, std::int32_t shift_ms);
    // How many recordings the library holds, whatever a search matches.
    int recordingCount();
    int sampleCount();

    // Recordings that have at least one GPS row, in name order; only those of the given
    // vehicles when there are any.
    QStringList recordingsWithGps(const QStringList& vehicles = {});
    QList<TrackFix> gpsTrack(const QString& fname);

    // "?,?,…": one mark per value of a list bound one by one.
    static QString placeholders(qsizetype count);

private:
    qint64 sqlite3LastRowid();

    SqliteDatabase& database_;
    std::optional<SqliteStatement> insert_recording_;
    std::optional<SqliteStatement> insert_sample_;
    std::optional<SqliteStatement> insert_facts_;
    std::optional<SqliteStatement> insert_place_;
    std::optional<SqliteStatement> insert_event_;
    QString insert_sample_fname_;
    QByteArray insert_sample_fname_utf8_;
};

} // namespace trevano
