#include "core/library/Library.h"

#include "core/library/EcoReportQuery.h"
#include "core/library/LibraryRepository.h"
#include "core/library/SearchPathFilter.h"
#include "core/library/SearchStatement.h"
#include "core/library/SqliteDatabase.h"
#include "core/library/TrackQuery.h"
#include "core/reports/ReportNumberText.h"

#include <optional>

namespace trevano {

// The connection and what works over it; the ECO statements are prepared on first use
// and kept for the next report over the same connection.
struct Library::Connection {
    Connection(const QString& database_path, OpenMode mode)
        : database(database_path, mode)
        , repository(database) {}

    SqliteDatabase database;
    LibraryRepository repository;
    std::optional<EcoReportQuery> eco;

    EcoReportQuery& ecoQuery() {
        if (!eco)
            eco.emplace(database);
        return *eco;
    }
};

Library::Library(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

Library::Library(Library&& other) noexcept = default;
Library& Library::operator=(Library&& other) noexcept = default;
Library::~Library() = default;

Library Library::open(const QString& database_path) {
    return Library(std::make_unique<Connection>(database_path, OpenMode::ExistingOnly));
}

Library Library::createEmpty(const QString& database_path) {
    Library library(std::make_unique<Connection>(database_path, OpenMode::CreateIfMissing));
    library.connection_->repository.emptyTables();
    return library;
}

BuildResult Library::build(const QString& database_path, const QList<BuildEntry>& entries,
                           const SampleRecordReader& reader, const LibraryBuilder::Progress& progress) {
    return LibraryBuilder(reader).build(database_path, entries, progress);
}

QString Library::path() const {
    return connection_->database.path();
}

bool Library::hasTables() {
    return connection_->repository.hasTables();
}

bool Library::requireLibraryTables() {
    return connection_->repository.requireLibraryTables();
}

QList<LibraryRecording> Library::search(const SearchCriteria& criteria) {
    const QList<LibraryRecording> found =
        connection_->repository.recordings(SearchStatement::build(criteria));
    return SearchPathFilter(criteria).apply(found);
}

QList<LibraryRecording> Library::allRecordings() {
    return connection_->repository.recordings(SearchStatement::allRecordings());
}

int Library::recordingCount() {
    return connection_->repository.recordingCount();
}

int Library::sampleCount() {
    return connection_->repository.sampleCount();
}

QList<RecordingTrack> Library::tracks(const Progress& progress) {
    return TrackQuery::run(connection_->repository, progress);
}

QStringList Library::recordingsWithGSensor() {
    return connection_->ecoQuery().recordingsWithGSensor();
}

EcoReportFigures Library::ecoFigures(const std::array<double, kEcoAxisCount>& thresholds_g,
                                     const Progress& progress) {
    return connection_->ecoQuery().run(thresholds_g, progress);
}

QString Library::ecoThresholdText(double threshold_g) {
    // 15 significant digits drop the binary noise of a spin box value (0.30000000000000004).
    return ReportNumberText::shortest(threshold_g, QLatin1Char('.'));
}

double Library::ecoComparedThreshold(double threshold_g) {
    return ecoThresholdText(threshold_g).toDouble();
}

} // namespace trevano
