#include "core/library/SqliteLibraryStore.h"

#include "core/library/LibraryMessages.h"
#include "core/library/SearchStatement.h"
#include "core/library/TrackQuery.h"

namespace trevano {

SqliteLibraryStore::SqliteLibraryStore(const QString& database_path, OpenMode mode)
    : database_(database_path, mode)
    , repository_(database_) {}

bool SqliteLibraryStore::hasTables() {
    return repository_.hasTables();
}

bool SqliteLibraryStore::requireLibraryTables() {
    return repository_.requireLibraryTables();
}

void SqliteLibraryStore::requireRecordingFacts(const QStringList& vehicles) {
    if (!vehicles.isEmpty() && !repository_.hasRecordingFacts())
        throw DatabaseError(LibraryMessages::olderBuild(database_.path()));
}

QList<LibraryRecording> SqliteLibraryStore::search(const SearchCriteria& criteria) {
    if (const QString problem = criteria.place.problem(); !problem.isEmpty())
        throw DatabaseError(problem);
    if (criteria.needsRecordingFacts() && !repository_.hasRecordingFacts())
        throw DatabaseError(LibraryMessages::olderBuild(database_.path()));
    if (criteria.needsDrivingEvents() && !repository_.hasDrivingEvents())
        throw DatabaseError(LibraryMessages::builtWithoutEvents(database_.path()));
    QList<LibraryRecording> found = repository_.recordings(SearchStatement::build(criteria));
    const QHash<QString, LibraryRepository::Facts> facts = repository_.recordingFacts();
    const bool keeps_events = repository_.hasDrivingEvents();
    const QHash<QString, DrivingEventCounts> events = repository_.drivingEventCounts();
    for (LibraryRecording& recording : found) {
        if (keeps_events)
            recording.event_counts = events.value(recording.fname);
        const auto fact = facts.constFind(recording.fname);
        if (fact == facts.constEnd())
            continue;
        recording.vehicle = fact->vehicle;
        recording.start_utc_ms = fact->start_utc_ms;
        recording.end_utc_ms = fact->end_utc_ms;
    }
    return found;
}

int SqliteLibraryStore::recordingCount() {
    return repository_.recordingCount();
}

int SqliteLibraryStore::sampleCount() {
    return repository_.sampleCount();
}

QStringList SqliteLibraryStore::vehicles() {
    return repository_.vehicles();
}

QList<RecordingTrack> SqliteLibraryStore::tracks(const QStringList& vehicles, const Progress& progress) {
    requireRecordingFacts(vehicles);
    return TrackQuery::run(repository_, progress, vehicles);
}

EcoReportQuery& SqliteLibraryStore::ecoQuery() {
    if (!eco_)
        eco_.emplace(database_);
    return *eco_;
}

QStringList SqliteLibraryStore::recordingsWithGSensor(const QStringList& vehicles) {
    requireRecordingFacts(vehicles);
    return ecoQuery().recordingsWithGSensor(vehicles);
}

EcoReportFigures SqliteLibraryStore::ecoFigures(const std::array<double, kEcoAxisCount>& thresholds_g,
                                                const QStringList& vehicles, const Progress& progress) {
    requireRecordingFacts(vehicles);
    return ecoQuery().run(thresholds_g, progress, vehicles);
}

QList<LibraryStore::ShiftedRecording> SqliteLibraryStore::telemetryShifts(const QString& fname) {
    QList<ShiftedRecording> found;
    if (!repository_.hasTables())
        return found;
    const auto row = repository_.recordingWithShift(fname);
    if (!row)
        return found;
    found << ShiftedRecording{row->first, row->second};
    return found;
}

void SqliteLibraryStore::setTelemetryShift(const LibraryRecording& recording, std::int32_t shift_ms) {
    repository_.setTelemetryShift(recording.fname, shift_ms);
}

} // namespace trevano
