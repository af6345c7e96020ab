#include "core/library/Library.h"

#include "core/library/LibraryMessages.h"
#include "core/library/SearchPathFilter.h"
#include "core/library/SqliteLibraryStore.h"
#include "core/library/server/ServerIngest.h"
#include "core/library/server/ServerLibraryStore.h"
#include "core/reports/ReportNumberText.h"

namespace trevano {

namespace {

LibraryAddress usableAddress(const QString& text) {
    LibraryAddress address = LibraryAddress::parse(text);
    if (!address.problem().isEmpty())
        throw DatabaseError(address.problem(), DatabaseProblem::BadAddress);
    return address;
}

} // namespace

Library::Library(LibraryAddress address, std::unique_ptr<LibraryStore> store)
    : address_(std::move(address))
    , store_(std::move(store)) {}

Library::Library(Library&& other) noexcept = default;
Library& Library::operator=(Library&& other) noexcept = default;
Library::~Library() = default;

Library Library::open(const QString& library_address) {
    LibraryAddress address = usableAddress(library_address);
    if (address.isServer()) {
        auto store = std::make_unique<ServerLibraryStore>(address);
        return Library(std::move(address), std::move(store));
    }
    auto store = std::make_unique<SqliteLibraryStore>(library_address, OpenMode::ExistingOnly);
    return Library(std::move(address), std::move(store));
}

Library Library::createEmpty(const QString& database_path) {
    LibraryAddress address = usableAddress(database_path);
    if (address.isServer())
        throw DatabaseError(QStringLiteral("The library %1 is on a server, where Trevano adds recordings and "
                                           "never empties the library.")
                                .arg(address.displayText()));
    auto store = std::make_unique<SqliteLibraryStore>(database_path, OpenMode::CreateIfMissing);
    store->repository().emptyTables();
    return Library(std::move(address), std::move(store));
}

BuildResult Library::build(const QString& library_address, const QList<BuildEntry>& entries,
                           const SampleRecordReader& reader, const LibraryBuilder::Progress& progress) {
    return build(library_address, entries, reader, BuildOptions{}, progress);
}

BuildResult Library::build(const QString& library_address, const QList<BuildEntry>& entries,
                           const SampleRecordReader& reader, const BuildOptions& options,
                           const LibraryBuilder::Progress& progress) {
    const LibraryAddress address = LibraryAddress::parse(library_address);
    if (!address.problem().isEmpty())
        throw LibraryBuildError(address.problem());
    if (address.isServer())
        return ServerIngest(reader, options.vehicle, options.path_map).add(address, entries, progress);
    return LibraryBuilder(reader, options.vehicle).build(library_address, entries, progress);
}

QString Library::path() const {
    return address_.text();
}

bool Library::hasTables() {
    return store_->hasTables();
}

bool Library::requireLibraryTables() {
    return store_->requireLibraryTables();
}

QList<LibraryRecording> Library::search(const SearchCriteria& criteria) {
    const QList<LibraryRecording> found = store_->search(criteria);
    SearchPathFilter filter(criteria);
    if (!filter.active())
        return found;
    if (path_map_.isEmpty())
        return filter.apply(found);
    // The conditions read from the recordings' folders look where this computer has them.
    QList<LibraryRecording> kept;
    for (const LibraryRecording& recording : found) {
        LibraryRecording here = recording;
        here.path = path_map_.localPath(recording.path);
        if (filter.matches(here))
            kept << recording;
    }
    return kept;
}

QList<LibraryRecording> Library::allRecordings() {
    return store_->search(SearchCriteria{});
}

int Library::recordingCount() {
    return store_->recordingCount();
}

int Library::sampleCount() {
    return store_->sampleCount();
}

QStringList Library::vehicles() {
    return store_->vehicles();
}

QList<RecordingTrack> Library::tracks(const Progress& progress) {
    return store_->tracks({}, progress);
}

QList<RecordingTrack> Library::tracks(const QStringList& vehicles, const Progress& progress) {
    return store_->tracks(vehicles, progress);
}

QStringList Library::recordingsWithGSensor(const QStringList& vehicles) {
    return store_->recordingsWithGSensor(vehicles);
}

EcoReportFigures Library::ecoFigures(const std::array<double, kEcoAxisCount>& thresholds_g,
                                     const Progress& progress) {
    return store_->ecoFigures(thresholds_g, {}, progress);
}

EcoReportFigures Library::ecoFigures(const std::array<double, kEcoAxisCount>& thresholds_g,
                                     const QStringList& vehicles, const Progress& progress) {
    return store_->ecoFigures(thresholds_g, vehicles, progress);
}

RecordingLocation Library::locate(const LibraryRecording& recording) const {
    return path_map_.locate(recording.filePath());
}

QString Library::ecoThresholdText(double threshold_g) {
    // 15 significant digits drop the binary noise of a spin box value (0.30000000000000004).
    return ReportNumberText::shortest(threshold_g, QLatin1Char('.'));
}

double Library::ecoComparedThreshold(double threshold_g) {
    return ecoThresholdText(threshold_g).toDouble();
}

} // namespace trevano
