#pragma once

#include "core/library/SqliteStatement.h"
#include "core/reports/EcoReportFigures.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace trevano {

class SqliteDatabase;

// The ECO Drive Report's statements over file_data, all on the caller's connection,
// prepared once and run per recording with the values bound. Used by Library only.
class EcoReportQuery {
public:
    // Called before each recording is read: (index, count).
    using Progress = std::function<void(int index, int count)>;

    explicit EcoReportQuery(SqliteDatabase& database);

    // Distinct names of the recordings that have G-sensor samples, in the order the
    // database groups them; only those of the given vehicles when there are any. Empty
    // when the library has no file_data table.
    QStringList recordingsWithGSensor(const QStringList& vehicles = {});
    EcoFileFigures fileFigures(const QString& fname, const std::array<double, kEcoAxisCount>& thresholds_g);
    // Every recording's figures, the sums and the totals.
    EcoReportFigures run(const std::array<double, kEcoAxisCount>& thresholds_g, const Progress& progress = {},
                         const QStringList& vehicles = {});

private:
    SqliteStatement& statement(std::optional<SqliteStatement>& slot, const char* sql);

    SqliteDatabase& database_;
    std::array<std::optional<SqliteStatement>, kEcoAxisCount> count_statements_;
    std::optional<SqliteStatement> means_statement_;
};

} // namespace trevano
