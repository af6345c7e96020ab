#pragma once

#include "core/library/LibraryAddress.h"
#include "core/library/LibraryBuilder.h"
#include "core/library/LibraryPathMap.h"

#include <QString>

#include <optional>

namespace trevano {

class PgConnection;

// Adds a card's recordings to a library on a server under one vehicle. It adds and never
// wipes: a recording the library holds (same vehicle, path on the card, size and start)
// is left alone, and one whose file changed replaces its own rows. Each recording is one
// transaction (its row through trevano.claim_recording, its fixes and samples by COPY),
// so an ingest stopped at any point leaves every recording whole or absent and the next
// one completes the card; ingests running at once meet on the recordings' unique key and
// neither lose nor duplicate a recording. The file is read before its transaction begins,
// so a slow card never holds the server's locks.
class ServerIngest {
public:
    // path_map: the card's path on this computer is stored as the library's (so another
    // computer finds it through its own rule).
    // event_detection: the settings each recording's driving events are found with
    // (trevano.driving_events); nothing to find none.
    ServerIngest(SampleRecordReader reader, QString vehicle, LibraryPathMap path_map = {},
                 std::optional<EventDetectionSettings> event_detection = EventDetectionSettings{});

    // NothingToBuild without entries, NothingRead when none could be read and none was
    // already there. Throws LibraryBuildError with a sentence: a server that cannot be
    // reached, a library of a newer version, a role or a server that may only read
    // (nothing changed), or a failure part-way (what was added stays, and it says so).
    BuildResult add(const LibraryAddress& address, const QList<BuildEntry>& entries,
                    const LibraryBuilder::Progress& progress = {}) const;

    // Throws DatabaseError (ReadOnly) when this connection may not add recordings: a
    // replica, a read-only session, a role without the right to add.
    static void requireWritable(PgConnection& connection);
    static void requireRightToAdd(PgConnection& connection);

private:
    SampleRecordReader reader_;
    QString vehicle_;
    LibraryPathMap path_map_;
    std::optional<EventDetectionSettings> event_detection_;
};

} // namespace trevano
