#include "core/library/LibraryBuilder.h"

#include "core/events/DrivingEventDetector.h"
#include "core/library/DatabaseError.h"
#include "core/library/FolderScanner.h"
#include "core/library/LibraryDate.h"
#include "core/library/LibraryMessages.h"
#include "core/library/LibraryRepository.h"
#include "core/library/LibrarySample.h"
#include "core/library/RecordingFacts.h"
#include "core/library/RecordingIntake.h"
#include "core/library/RecordingName.h"
#include "core/library/SqliteDatabase.h"
#include "core/library/SqliteTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace trevano {

namespace {

enum class ExistingLibrary { Missing, Usable, Damaged };

// What is at the library's path before the build. A library with the expected tables, or
// a file holding no table yet, is rebuilt in place; anything else is moved aside first.
ExistingLibrary inspect(const QString& database_path) {
    const QFileInfo info(database_path);
    if (!info.exists())
        return ExistingLibrary::Missing;
    if (info.isFile() && info.size() == 0)
        return ExistingLibrary::Usable;
    try {
        SqliteDatabase database(database_path, OpenMode::ExistingOnly);
        LibraryRepository repository(database);
        if (!repository.requireLibraryTables())
            return ExistingLibrary::Usable;
        // A file cut short or overwritten in the middle can still show its tables.
        SqliteStatement check = database.prepare(QStringLiteral("PRAGMA quick_check(1);"));
        if (!check.step() || check.text(0) != QLatin1String("ok"))
            return ExistingLibrary::Damaged;
        return ExistingLibrary::Usable;
    } catch (const DatabaseError& error) {
        if (error.problem() == DatabaseProblem::Damaged)
            return ExistingLibrary::Damaged;
        throw LibraryBuildError(error.message());
    }
}

QString journalOf(const QString& database_path) {
    return database_path + QStringLiteral("-journal");
}

// rename(2): atomic, and it never copies, so a failure leaves both names as they were.
bool renameFile(const QString& from, const QString& to, QString* reason) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *reason = qt_error_string(errno);
    return false;
}

// Moves a damaged library (and a journal left beside it, which belongs to it and must not
// be played back into the new library) to a dated name beside it.
QString moveAside(const QString& database_path) {
    const QString base =
        QStringLiteral("%1.damaged-%2")
            .arg(database_path, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo::exists(journalOf(aside)); ++n)
        aside = QStringLiteral("%1-%2").arg(base).arg(n);
    QString reason;
    if (!renameFile(database_path, aside, &reason))
        throw LibraryBuildError(
            QStringLiteral("%1 It could not be moved aside to %2 (%3), so it was left as "
                           "it was.")
                .arg(LibraryMessages::damaged(database_path), QDir::toNativeSeparators(aside), reason));
    if (QFileInfo::exists(journalOf(database_path)) &&
        !renameFile(journalOf(database_path), journalOf(aside), &reason)) {
        QString ignored;
        renameFile(aside, database_path, &ignored);
        throw LibraryBuildError(
            QStringLiteral("%1 Its journal %2 could not be moved aside (%3), so it was left "
                           "as it was.")
                .arg(LibraryMessages::damaged(database_path),
                     QDir::toNativeSeparators(journalOf(database_path)), reason));
    }
    return aside;
}

// Undoes moveAside after a build that did not replace the library. Returns an empty
// string, or a sentence saying where the damaged file stayed.
QString putBack(const QString& aside, const QString& database_path) {
    QFile::remove(journalOf(database_path));
    QFile::remove(database_path);
    QString reason;
    if (!renameFile(aside, database_path, &reason))
        return QStringLiteral(" The damaged library is kept as %1 (it could not be moved back: %2).")
            .arg(QDir::toNativeSeparators(aside), reason);
    if (QFileInfo::exists(journalOf(aside)))
        renameFile(journalOf(aside), journalOf(database_path), &reason);
    return {};
}

} // namespace

LibraryBuilder::LibraryBuilder(SampleRecordReader reader, QString vehicle,
                               std::optional<EventDetectionSettings> event_detection)
    : reader_(std::move(reader))
    , vehicle_(std::move(vehicle))
    , event_detection_(std::move(event_detection)) {}

BuildResult LibraryBuilder::build(const QString& database_path, const QList<BuildEntry>& entries,
                                  const Progress& progress) const {
    BuildResult result;
    if (entries.isEmpty()) {
        result.outcome = BuildResult::Outcome::NothingToBuild;
        return result;
    }
    const QFileInfo library(database_path);
    const QFileInfo folder(library.absolutePath());
    if (!folder.isDir())
        throw LibraryBuildError(
            LibraryMessages::cannotOpen(database_path, QStringLiteral("its folder does not exist")));
    // The rollback journal is made beside the library: the folder must take new files too.
    if ((library.exists() && !library.isWritable()) || !folder.isWritable())
        throw LibraryBuildError(LibraryMessages::readOnly(database_path));

    const ExistingLibrary existing = inspect(database_path);
    if (existing == ExistingLibrary::Damaged)
        result.damaged_library_kept_as = moveAside(database_path);
    // Leaves the path as it was before the build: the damaged file back, or no file.
    const auto restore = [&]() -> QString {
        if (existing == ExistingLibrary::Damaged) {
            // If it cannot go back, damaged_library_kept_as still says where it is.
            const QString kept = putBack(result.damaged_library_kept_as, database_path);
            if (kept.isEmpty())
                result.damaged_library_kept_as.clear();
            return kept;
        }
        if (existing == ExistingLibrary::Missing) {
            QFile::remove(journalOf(database_path));
            QFile::remove(database_path);
        }
        return {};
    };

    QString current;
    try {
        SqliteDatabase database(database_path, OpenMode::CreateIfMissing);
        LibraryRepository repository(database);
        SqliteTransaction transaction(database);
        repository.emptyTables();
        const std::optional<DrivingEventDetector> detector =
            event_detection_ ? std::optional<DrivingEventDetector>(DrivingEventDetector(*event_detection_))
                             : std::nullopt;
        if (!detector)
            database.execute(QStringLiteral("DROP TABLE driving_event;"));
        QHash<QString, QString> added_from; // fname -> folder of the copy in the library
        for (int i = 0; i < entries.size(); ++i) {
            const BuildEntry& entry = entries[i];
            current = entry.name;
            if (progress)
                progress(i, int(entries.size()), entry.name);
            if (const auto first = added_from.constFind(entry.name); first != added_from.constEnd()) {
                result.skipped.append(
                    {entry.name, entry.folder,
                     QStringLiteral("a recording of the same name from %1 is already in the library; this "
                                    "copy in %2 was left out")
                         .arg(QDir::toNativeSeparators(*first), QDir::toNativeSeparators(entry.folder))});
                continue;
            }
            if (const QString reason = RecordingIntake::unopenableReason(entry); !reason.isEmpty()) {
                result.skipped.append({entry.name, entry.folder, reason});
                continue;
            }
            const SampleRecords samples = reader_(QDir(entry.folder).filePath(entry.name));
            if (!samples.readable) {
                result.skipped.append({entry.name, entry.folder, samples.error});
                continue;
            }
            const LibraryRecording recording = RecordingIntake::describe(entry);
            repository.insertRecording(recording);
            added_from.insert(entry.name, entry.folder);

            result.bytes_read += samples.bytes_read;
            const std::vector<std::optional<LibrarySample>> rows = LibrarySample::rowsOf(samples.telemetry);
            repository.insertRecordingFacts(
                entry.name, vehicle_,
                RecordingFacts::of(samples.telemetry, rows, RecordingIntake::localStart(recording)));
            for (const std::optional<LibrarySample>& sample : rows) {
                if (sample) {
                    repository.insertSample(entry.name, *sample);
                    ++result.samples;
                } else {
                    ++result.unusable_samples;
                }
            }
            if (detector) {
                const std::vector<DrivingEvent> events = detector->detect(samples.telemetry).events;
                repository.insertDrivingEvents(entry.name, events);
                result.driving_events += qint64(events.size());
            }
            result.unusable_samples += static_cast<qint64>(samples.telemetry.unknown_records);
            ++result.recordings;
        }
        current.clear();
        if (result.recordings == 0) {
            // Nothing was read (the card was pulled out, every file is damaged): the
            // transaction is rolled back and the library stays as it was.
            result.outcome = BuildResult::Outcome::NothingRead;
            result.samples = 0;
            result.unusable_samples = 0;
            result.driving_events = 0;
        } else {
            repository.createIndexes();
            transaction.commit();
        }
    } catch (const DatabaseError& error) {
        const QString kept = restore();
        throw LibraryBuildError((current.isEmpty()
                                     ? error.message()
                                     : QStringLiteral("%1 (while adding %2)").arg(error.message(), current)) +
                                kept);
    }
    if (result.outcome == BuildResult::Outcome::NothingRead)
        restore();
    return result;
}

} // namespace trevano
