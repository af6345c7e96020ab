#pragma once

#include "core/library/EcoReportQuery.h"
#include "core/library/LibraryRepository.h"
#include "core/library/LibraryStore.h"
#include "core/library/SqliteDatabase.h"

#include <optional>

namespace trevano {

// The library in an SQLite file (blackbox.db): file_info and file_data as they always
// were, and the side tables of the vehicle, time and place searches.
class SqliteLibraryStore final : public LibraryStore {
public:
    SqliteLibraryStore(const QString& database_path, OpenMode mode);

    SqliteDatabase& database() { return database_; }
    LibraryRepository& repository() { return repository_; }

    bool hasTables() override;
    bool requireLibraryTables() override;
    QList<LibraryRecording> search(const SearchCriteria& criteria) override;
    int recordingCount() override;
    int sampleCount() override;
    QStringList vehicles() override;
    QList<RecordingTrack> tracks(const QStringList& vehicles, const Progress& progress) override;
    QStringList recordingsWithGSensor(const QStringList& vehicles) override;
    EcoReportFigures ecoFigures(const std::array<double, kEcoAxisCount>& thresholds_g,
                                const QStringList& vehicles, const Progress& progress) override;
    QList<ShiftedRecording> telemetryShifts(const QString& fname) override;
    void setTelemetryShift(const LibraryRecording& recording, std::int32_t shift_ms) override;

private:
    // A search by vehicle, time or place needs the side tables.
    void requireRecordingFacts(const QStringList& vehicles);
    EcoReportQuery& ecoQuery();

    SqliteDatabase database_;
    LibraryRepository repository_;
    // Prepared on first use and kept for the next report over the same connection.
    std::optional<EcoReportQuery> eco_;
};

} // namespace trevano
