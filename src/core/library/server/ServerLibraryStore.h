#pragma once

#include "core/library/LibraryAddress.h"
#include "core/library/LibraryStore.h"
#include "core/library/SqlValue.h"
#include "core/library/server/PgConnection.h"

#include <optional>

namespace trevano {

// The library in a PostgreSQL + PostGIS database (see ServerSchema). Opening connects,
// refuses a library of a newer version and brings an older one up to date where the
// role may; an empty database holds no library yet (hasTables() is false).
class ServerLibraryStore final : public LibraryStore {
public:
    explicit ServerLibraryStore(const LibraryAddress& address);

    PgConnection& connection() { return connection_; }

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

    // The search's statement and its values, as sent (for the tests and the benchmark).
    // uncached_distance: a circle is measured with PostGIS's per-row distance (search() uses
    // it where the server has it).
    struct Statement {
        QString sql;
        QList<SqlValue> values;
    };
    static Statement searchStatement(const SearchCriteria& criteria, bool uncached_distance = false);

private:
    PgConnection connection_;
    int version_ = 0;
    // Whether the server's PostGIS has the per-row distance; asked at the first circle search.
    std::optional<bool> uncached_distance_;
};

} // namespace trevano
