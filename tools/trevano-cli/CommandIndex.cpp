/*
 * Implements the index command. It parses a folder, a library path or server address, a vehicle
 * and path-map rules, then checks them in turn. It scans the folder for recordings and passes them
 * to Library::build, with event-detection settings loaded from the stored thresholds. The reader
 * the build uses depends on whether the folder holds rear files. The build's outcome decides the
 * output: counts and skipped recordings on stdout with exit code 0, or an explanation on stderr
 * with 1; argument problems give 2.
 */
#include "Commands.h"

#include "core/common/DisplayName.h"
#include "core/events/EventSettingsStore.h"
#include "core/library/FolderScanner.h"
#include "core/library/Library.h"
#include "core/library/LibraryAddress.h"
#include "core/library/LibraryMessages.h"
#include "core/library/LibraryRecordReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

namespace trevano::cli {

namespace {

// Printed when no folder is given.
constexpr const char* kUsage =
    "usage: trevano-cli index DIR [--db PATH|URL] [--vehicle NAME] [--path-map "
    "LIBRARY_PREFIX=LOCAL_PREFIX]...  (DIR must be a folder; a library on a server "
    "needs --vehicle)\n";

} // namespace

// index DIR [--db PATH|URL] [--vehicle NAME] [--path-map FROM=TO]...: scans DIR as a folder
// choice does and adds every recording found to the library: a file is rebuilt from
// them, as MakeDB does with every row checked; a library on a server gets them added
// under the vehicle, keeping what it holds.
int runIndex(const QStringList& arguments) {
    QTextStream err(stderr);
    QTextStream out(stdout);
    QString folder;
    // Without --db the library is blackbox.db in the working directory.
    QString database_path = QStringLiteral("blackbox.db");
    BuildOptions options;
    // The events kept with each recording are found with the thresholds the user set in
    // the viewer (Event detection), the documented defaults where none are set.
    options.event_detection = EventSettingsStore::load();
    bool vehicle_given = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // An option that ends the list has no value; since it starts with "--", it falls through
        // to the unexpected-argument branch.
        const bool has_value = i + 1 < arguments.size();
        if (argument == QLatin1String("--db") && has_value) {
            database_path = arguments[++i];
        } else if (argument == QLatin1String("--vehicle") && has_value) {
            options.vehicle = arguments[++i];
            vehicle_given = true;
        } else if (argument == QLatin1String("--path-map") && has_value) {
            // --path-map may be repeated; each valid rule is added, and the first malformed one
            // ends the command with 2.
            const std::optional<LibraryPathMap::Rule> rule = LibraryPathMap::parseRule(arguments[++i]);
            if (!rule) {
                err << "trevano-cli index: --path-map takes LIBRARY_PREFIX=LOCAL_PREFIX, e.g. "
                       "/srv/fleet/=/mnt/fleet/\n";
                return 2;
            }
            options.path_map.add(*rule);
        } else if (folder.isEmpty() && !argument.startsWith(QLatin1String("--"))) {
            folder = argument;
        } else {
            err << "trevano-cli index: unexpected argument '" << DisplayName::singleLine(argument) << "'\n";
            return 2;
        }
    }
    // The address is checked before the folder, so a bad --db is reported even when DIR is wrong
    // too.
    const LibraryAddress address = LibraryAddress::parse(database_path);
    if (!address.problem().isEmpty()) {
        err << "trevano-cli index: " << address.problem() << "\n";
        return 2;
    }
    // Shown as the library is named, without a password (an address with one is refused).
    const QString library_text = address.displayText();
    if (folder.isEmpty()) {
        err << kUsage;
        return 2;
    }
    // A vehicle name of only spaces counts as none.
    if (vehicle_given && options.vehicle.trimmed().isEmpty()) {
        err << "trevano-cli index: --vehicle needs a name\n";
        return 2;
    }
    // A library on a server needs --vehicle; a library file does not.
    if (address.isServer() && !vehicle_given) {
        err << "trevano-cli index: every recording of a library on a server belongs to a vehicle: add "
               "--vehicle NAME (the vehicle whose card "
            << DisplayName::singleLine(QDir::toNativeSeparators(folder)) << " is). "
            << LibraryMessages::keptUnchanged(library_text) << "\n";
        return 2;
    }
    // The message tells a path that exists but is not a folder from one that does not exist.
    if (!QFileInfo(folder).isDir()) {
        err << "usage: trevano-cli index DIR [--db PATH]  (DIR must be a folder: "
            << QDir::toNativeSeparators(folder)
            << (QFileInfo::exists(folder) ? " is not a folder" : " does not exist") << ")\n"
            << LibraryMessages::keptUnchanged(library_text) << "\n";
        return 2;
    }

    // Times the scan and the build together; shown as seconds in the summary.
    QElapsedTimer timer;
    timer.start();
    // Rear files anywhere in the folder switch the whole build to the two-file reader.
    const bool rear_files = FolderScanner::containsRearFiles(folder);
    QStringList unreadable_folders;
    // Folders that cannot be read are listed, and the recordings found elsewhere are still used.
    const FolderList records = FolderScanner::scan(folder, &unreadable_folders);
    for (const QString& unreadable : unreadable_folders)
        err << "trevano-cli index: cannot read the folder " << unreadable << "\n";
    QList<BuildEntry> entries;
    for (const auto& record : records)
        entries << BuildEntry{record.name, record.path, record.time, QString::number(record.size_bytes)};
    const auto printSkipped = [](QTextStream& stream, const QList<SkippedRecording>& skipped) {
        for (const SkippedRecording& item : skipped)
            stream << "skipped "
                   << DisplayName::singleLine(QDir::toNativeSeparators(QDir(item.folder).filePath(item.name)))
                   << ": " << DisplayName::singleLine(item.reason) << "\n";
    };
    // Library::build reports outcomes with nothing to add in its result and signals other failures
    // with LibraryBuildError.
    try {
        const BuildResult result =
            Library::build(database_path, entries,
                           LibraryRecordReader::reader(rear_files ? RecordingFileMode::TwoFile
                                                                  : RecordingFileMode::SingleFile),
                           options);
        // No entries at all: the wording tells an empty folder from one whose folders could not be
        // read.
        if (result.outcome == BuildResult::Outcome::NothingToBuild) {
            err << "There is no file for making database (" << QDir::toNativeSeparators(folder)
                << (unreadable_folders.isEmpty() ? " holds no recording" : " could not be read") << "). "
                << LibraryMessages::keptUnchanged(library_text) << "\n";
            return 1;
        }
        // Entries existed but none could be read, so the skipped recordings and their reasons go
        // to stderr.
        if (result.outcome == BuildResult::Outcome::NothingRead) {
            err << "trevano-cli index: none of the " << entries.size() << " recordings in "
                << QDir::toNativeSeparators(folder) << " could be read. "
                << LibraryMessages::keptUnchanged(library_text) << "\n";
            printSkipped(err, result.skipped);
            if (!result.damaged_library_kept_as.isEmpty())
                err << "The damaged library could not be moved back and is kept as "
                    << QDir::toNativeSeparators(result.damaged_library_kept_as) << "\n";
            return 1;
        }
        // On success, a damaged library that was moved aside is reported before the summary.
        if (!result.damaged_library_kept_as.isEmpty())
            err << LibraryMessages::movedAside(database_path, result.damaged_library_kept_as) << "\n";
        out << "recordings: " << result.recordings << "\n"
            << "already in the library: " << result.already_in_library << "\n"
            << "replaced: " << result.replaced << "\n"
            << "samples: " << result.samples << "\n"
            << "unusable samples: " << result.unusable_samples << "\n"
            << "driving events: " << result.driving_events << "\n"
            << "skipped: " << result.skipped.size() << "\n";
        // Here the skipped recordings are listed on stdout, after the counts.
        printSkipped(out, result.skipped);
        out << "rear files: " << (rear_files ? "yes" : "no") << "\n"
            << "bytes read: " << result.bytes_read << "\n"
            << "seconds: " << QString::number(timer.elapsed() / 1000.0, 'f', 3) << "\n";
        return 0;
    } catch (const LibraryBuildError& error) {
        err << "trevano-cli index: " << error.message() << "\n";
        // The unchanged-library note is added only when the error says the library was not
        // touched.
        if (error.effect() == LibraryBuildError::Effect::LibraryUnchanged)
            err << LibraryMessages::keptUnchanged(library_text) << "\n";
        return 1;
    }
}

} // namespace trevano::cli
