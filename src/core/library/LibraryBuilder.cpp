#include "core/library/LibraryBuilder.h"

#include "core/library/DatabaseError.h"
#include "core/library/LibraryDate.h"
#include "core/library/LibraryRepository.h"
#include "core/library/LibrarySample.h"
#include "core/library/RecordingName.h"
#include "core/library/SqliteDatabase.h"
#include "core/library/SqliteTransaction.h"

#include <QDir>

#include <utility>

namespace trevano {

LibraryBuilder::LibraryBuilder(SampleRecordReader reader)
    : reader_(std::move(reader)) {}

BuildResult LibraryBuilder::build(const QString& database_path, const QList<BuildEntry>& entries,
                                  const Progress& progress) const {
    BuildResult result;
    QString current;
    try {
        SqliteDatabase database(database_path, OpenMode::CreateIfMissing);
        LibraryRepository repository(database);
        SqliteTransaction transaction(database);
        repository.emptyTables();
        if (entries.isEmpty()) {
            transaction.commit();
            result.outcome = BuildResult::Outcome::NothingToBuild;
            return result;
        }
        for (int i = 0; i < entries.size(); ++i) {
            const BuildEntry& entry = entries[i];
            current = entry.name;
            if (progress)
                progress(i, int(entries.size()), entry.name);
            LibraryRecording recording;
            recording.fname = entry.name;
            recording.ctime_date = LibraryDate::dayNumber(entry.time.date());
            recording.ctime_time = LibraryDate::secondsOfDay(entry.time.time());
            recording.size = entry.size_text;
            recording.path = entry.folder;
            recording.evttype = int(RecordingName::eventType(entry.name));
            repository.insertRecording(recording);

            const QString file_path = QDir(entry.folder).filePath(entry.name);
            const SampleRecords samples = reader_(file_path);
            if (!samples.readable)
                throw LibraryBuildError(QStringLiteral("Cannot read %1: %2")
                                            .arg(QDir::toNativeSeparators(file_path), samples.error));
            result.bytes_read += samples.bytes_read;
            for (const QByteArray& record : samples.records) {
                if (const auto sample = LibrarySample::fromRecord(record)) {
                    repository.insertSample(entry.name, *sample);
                    ++result.samples;
                } else {
                    ++result.unusable_samples;
                }
            }
            ++result.recordings;
        }
        current.clear();
        repository.createIndexes();
        transaction.commit();
    } catch (const DatabaseError& error) {
        throw LibraryBuildError(current.isEmpty()
                                    ? error.message()
                                    : QStringLiteral("%1 (while adding %2)").arg(error.message(), current));
    }
    return result;
}

} // namespace trevano
