#pragma once

#include <QString>

namespace trevano {

class PgConnection;

// The library's tables on a PostgreSQL server, in the schema "trevano", written as
// versioned migrations that the program applies in order (each in one transaction, under
// an advisory lock, so two programs starting at once apply it once). The versions
// applied are rows of trevano.schema_version. A library of a newer version than this
// program knows is refused in words, read or written.
//
// Every table keeps the vehicle in its key, and the big tables (fixes, samples) are
// partitioned by month of their time, so a library can later be spread over several
// servers by vehicle without a new schema. Later migrations add to the list: a
// recording's further tables (its events, say) key their rows by (vehicle_id,
// recording_id) like fixes and samples, and a per-recording value (the telemetry shift
// of version 2) is a column of trevano.recordings.
class ServerSchema {
public:
    // The newest version this program knows.
    static constexpr int kVersion = 3;
    // The roles "trevano-cli roles" creates: the first may add recordings (through
    // trevano.claim_recording and COPY into fixes and samples), never change or delete
    // what others added outside a changed file's own rows; the second may only read.
    static constexpr const char* kIngestRole = "trevano_ingest";
    static constexpr const char* kViewerRole = "trevano_viewer";

    // The version the database holds: 0 when it holds no library yet. Throws DatabaseError
    // (NoPermission) when the role may not read it.
    static int version(PgConnection& connection);
    // Throws DatabaseError (NewerLibrary) when version is newer than kVersion.
    static void refuseNewer(PgConnection& connection, int version);
    // Applies the migrations the database lacks (creating the library in an empty
    // database). Throws DatabaseError with a sentence when the role may not, or PostGIS is
    // missing and cannot be added.
    static void migrate(PgConnection& connection);
    // Gives the two roles, where they exist, their rights on every table of the library.
    static void grantRoles(PgConnection& connection);
    // Whether PostGIS is installed in the connection's database.
    static bool hasPostgis(PgConnection& connection);
};

} // namespace trevano
