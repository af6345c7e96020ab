#pragma once

#include "core/library/LibraryRecording.h"
#include "core/library/LibrarySample.h"
#include "core/library/RecordingTrack.h"
#include "core/library/SearchStatement.h"
#include "core/library/SqliteStatement.h"

#include <QList>
#include <QStringList>

#include <optional>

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

    QList<LibraryRecording> recordings(const SearchStatement& statement);
    // How many recordings the library holds, whatever a search matches.
    int recordingCount();
    int sampleCount();

    // Recordings that have at least one GPS row, in name order.
    QStringList recordingsWithGps();
    QList<TrackFix> gpsTrack(const QString& fname);

private:
    SqliteDatabase& database_;
    std::optional<SqliteStatement> insert_recording_;
    std::optional<SqliteStatement> insert_sample_;
    QString insert_sample_fname_;
    QByteArray insert_sample_fname_utf8_;
};

} // namespace trevano
