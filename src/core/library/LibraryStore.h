#pragma once

#include "core/library/LibraryRecording.h"
#include "core/library/RecordingTrack.h"
#include "core/library/SearchCriteria.h"
#include "core/reports/EcoReportFigures.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

namespace trevano {

// What a library does, whichever store keeps it: the SQLite file (SqliteLibraryStore) or
// a PostgreSQL server (ServerLibraryStore). Only Library holds one; nothing outside the
// library's folder sees which. Adding recordings is the builder's (file) or the ingest's
// (server). A recording of a store is named by its row (file: fname; server:
// vehicle_id and recording_id), which is where later per-recording data (its events, a
// time shift) attaches in both.
class LibraryStore {
public:
    using Progress = std::function<void(int index, int count)>;

    // A recording the library holds and the telemetry shift it keeps for it (0: none).
    struct ShiftedRecording {
        LibraryRecording recording; // fname, path (as the library holds it) and vehicle
        std::int32_t telemetry_shift_ms = 0;
    };

    virtual ~LibraryStore() = default;

    virtual bool hasTables() = 0;
    // False when the store holds no library yet; throws DatabaseError when what it holds
    // is not a library this program can read.
    virtual bool requireLibraryTables() = 0;

    // The recordings the conditions the store holds match (the conditions read from the
    // recordings' folders are Library's), in the store's order.
    virtual QList<LibraryRecording> search(const SearchCriteria& criteria) = 0;
    virtual int recordingCount() = 0;
    virtual int sampleCount() = 0;
    // The vehicles' names, sorted.
    virtual QStringList vehicles() = 0;

    // Only the given vehicles' recordings where vehicles is not empty.
    virtual QList<RecordingTrack> tracks(const QStringList& vehicles, const Progress& progress) = 0;
    virtual QStringList recordingsWithGSensor(const QStringList& vehicles) = 0;
    virtual EcoReportFigures ecoFigures(const std::array<double, kEcoAxisCount>& thresholds_g,
                                        const QStringList& vehicles, const Progress& progress) = 0;

    // Every recording of that file name (any folder, any vehicle) with its telemetry shift.
    virtual QList<ShiftedRecording> telemetryShifts(const QString& fname) = 0;
    // Keeps the shift for a recording telemetryShifts() gave (0 forgets it). Throws
    // DatabaseError when it cannot be kept.
    virtual void setTelemetryShift(const LibraryRecording& recording, std::int32_t shift_ms) = 0;
};

} // namespace trevano
