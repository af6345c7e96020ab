#include "core/library/Library.h"

#include "core/library/LibraryMessages.h"
#include "core/library/SearchPathFilter.h"
#include "core/library/SqliteLibraryStore.h"
#include "core/library/server/ServerIngest.h"
#include "core/library/server/ServerLibraryStore.h"
#include "core/reports/ReportNumberText.h"
#include "core/telemetry/TelemetryShift.h"

#include <QDir>
#include <QFileInfo>

namespace trevano {

namespace {

LibraryAddress usableAddress(const QString& text) {
    LibraryAddress address = LibraryAddress::parse(text);
    if (!address.problem().isEmpty())
        throw DatabaseError(address.problem(), DatabaseProblem::BadAddress);
    return address;
}

// The same file: both paths lead to it (links resolved where the file is there), or
// they name it alike once made absolute and clean.
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

// The library's recordings that are this computer's file.
QList<LibraryStore::ShiftedRecording> recordingsOfFile(LibraryStore& store, const LibraryPathMap& path_map,
                                                       const QString& file_path) {
    QList<LibraryStore::ShiftedRecording> matching;
    // A link is looked up as the file it leads to, whose name the library holds.
    const QFileInfo file(file_path);
    const QString real_path = file.exists() ? file.canonicalFilePath() : file_path;
    const QString fname = QFileInfo(real_path).fileName();
    if (fname.isEmpty())
        return matching;
    for (const LibraryStore::ShiftedRecording& held : store.telemetryShifts(fname))
        if (sameFile(path_map.localPath(held.recording.filePath()), real_path))
            matching << held;
    return matching;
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
        return ServerIngest(reader, options.vehicle, options.path_map, options.event_detection).add(address, entries, progress);
    return LibraryBuilder(reader, options.vehicle, options.event_detection).build(library_address, entries, progress);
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

std::optional<std::int32_t> Library::telemetryShift(const QString& file_path) {
    const QList<LibraryStore::ShiftedRecording> held = recordingsOfFile(*store_, path_map_, file_path);
    if (held.isEmpty())
        return std::nullopt;
    return held.front().telemetry_shift_ms;
}

bool Library::setTelemetryShift(const QString& file_path, std::int32_t shift_ms) {
    const QList<LibraryStore::ShiftedRecording> held = recordingsOfFile(*store_, path_map_, file_path);
    // Several vehicles' rows naming one file are that one file: they shift together.
    for (const LibraryStore::ShiftedRecording& recording : held)
        store_->setTelemetryShift(recording.recording, TelemetryShift::clamped(shift_ms));
    return !held.isEmpty();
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
