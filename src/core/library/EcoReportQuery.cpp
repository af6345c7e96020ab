#include "core/library/EcoReportQuery.h"

#include "core/library/Library.h"
#include "core/library/LibraryRepository.h"
#include "core/library/SqliteDatabase.h"

namespace trevano {

namespace {

// One statement per axis keeps each count on the (fname, datatype) index with a plain
// comparison, as the counts were always computed.
constexpr const char* kCountStatements[kEcoAxisCount] = {
    "select count(*) as cnt_gx from file_data where datatype = 'M' and fname = ? and abs(gx) > ?;",
    "select count(*) as cnt_gy from file_data where datatype = 'M' and fname = ? and abs(gy) > ?;",
    "select count(*) as cnt_gz from file_data where datatype = 'M' and fname = ? and abs(gz) > ?;",
};
constexpr const char* kMeansStatement =
    "select avg(abs(gx)) as avg_gx, avg(abs(gy)) as avg_gy, avg(abs(gz)) as avg_gz "
    "from file_data where datatype = 'M' and fname = ?;";

} // namespace

EcoReportQuery::EcoReportQuery(SqliteDatabase& database)
    : database_(database) {}

SqliteStatement& EcoReportQuery::statement(std::optional<SqliteStatement>& slot, const char* sql) {
    if (!slot)
        slot.emplace(database_.prepare(QLatin1String(sql)));
    return *slot;
}

QStringList EcoReportQuery::recordingsWithGSensor(const QStringList& vehicles) {
    QStringList names;
    if (!database_.tableExists(QStringLiteral("file_data")))
        return names;
    SqliteStatement query =
        vehicles.isEmpty()
            ? database_.prepare(
                  QStringLiteral("select fname from file_data where datatype = 'M' group by fname;"))
            : database_.prepare(
                  QStringLiteral(
                      "select fname from file_data where datatype = 'M' and fname in (select fname "
                      "from recording_facts where vehicle in (%1)) group by fname;")
                      .arg(LibraryRepository::placeholders(vehicles.size())));
    int index = 1;
    for (const QString& vehicle : vehicles)
        query.bind(index++, vehicle);
    while (query.step())
        names << query.text(0);
    return names;
}

EcoFileFigures EcoReportQuery::fileFigures(const QString& fname,
                                           const std::array<double, kEcoAxisCount>& thresholds_g) {
    EcoFileFigures figures;
    figures.fname = fname;
    for (int axis = 0; axis < kEcoAxisCount; ++axis) {
        SqliteStatement& count = statement(count_statements_[axis], kCountStatements[axis]);
        count.bindAll({fname, Library::ecoComparedThreshold(thresholds_g[axis])});
        if (count.step())
            figures.violation_count[axis] = count.integer(0);
        count.reset();
    }
    SqliteStatement& means = statement(means_statement_, kMeansStatement);
    means.bind(1, fname);
    if (means.step())
        for (int axis = 0; axis < kEcoAxisCount; ++axis)
            figures.mean_abs_g[axis] = means.real(axis);
    means.reset();
    return figures;
}

EcoReportFigures EcoReportQuery::run(const std::array<double, kEcoAxisCount>& thresholds_g,
                                     const Progress& progress, const QStringList& vehicles) {
    EcoReportFigures report;
    report.thresholds_g = thresholds_g;
    const QStringList names = recordingsWithGSensor(vehicles);
    for (int i = 0; i < names.size(); ++i) {
        if (progress)
            progress(i, int(names.size()));
        EcoFileFigures figures = fileFigures(names[i], thresholds_g);
        for (int axis = 0; axis < kEcoAxisCount; ++axis) {
            report.mean_sum_g[axis] += figures.mean_abs_g[axis];
            report.violation_total[axis] += figures.violation_count[axis];
        }
        report.files << std::move(figures);
    }
    return report;
}

} // namespace trevano
