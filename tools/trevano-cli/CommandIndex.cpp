#include "Commands.h"

#include "core/common/DisplayName.h"
#include "core/library/FolderScanner.h"
#include "core/library/Library.h"
#include "core/library/LibraryMessages.h"
#include "core/library/LibraryRecordReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

namespace trevano::cli {

// index DIR [--db PATH]: scans DIR as a folder choice does and builds the library from
// every recording found, as MakeDB does with every row checked.
int runIndex(const QStringList& arguments) {
    QTextStream err(stderr);
    QTextStream out(stdout);
    QString folder;
    QString database_path = QStringLiteral("blackbox.db");
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--db") && i + 1 < arguments.size())
            database_path = arguments[++i];
        else if (folder.isEmpty() && !arguments[i].startsWith(QLatin1String("--")))
            folder = arguments[i];
        else {
            err << "trevano-cli index: unexpected argument '" << arguments[i] << "'\n";
            return 2;
        }
    }
    if (folder.isEmpty()) {
        err << "usage: trevano-cli index DIR [--db PATH]  (DIR must be a folder)\n";
        return 2;
    }
    if (!QFileInfo(folder).isDir()) {
        err << "usage: trevano-cli index DIR [--db PATH]  (DIR must be a folder: "
            << QDir::toNativeSeparators(folder)
            << (QFileInfo::exists(folder) ? " is not a folder" : " does not exist") << ")\n"
            << LibraryMessages::keptUnchanged(database_path) << "\n";
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    const bool rear_files = FolderScanner::containsRearFiles(folder);
    QStringList unreadable_folders;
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
    try {
        const BuildResult result =
            Library::build(database_path, entries,
                           LibraryRecordReader::reader(rear_files ? RecordingFileMode::TwoFile
                                                                  : RecordingFileMode::SingleFile));
        if (result.outcome == BuildResult::Outcome::NothingToBuild) {
            err << "There is no file for making database (" << QDir::toNativeSeparators(folder)
                << (unreadable_folders.isEmpty() ? " holds no recording" : " could not be read") << "). "
                << LibraryMessages::keptUnchanged(database_path) << "\n";
            return 1;
        }
        if (result.outcome == BuildResult::Outcome::NothingRead) {
            err << "trevano-cli index: none of the " << entries.size() << " recordings in "
                << QDir::toNativeSeparators(folder) << " could be read. "
                << LibraryMessages::keptUnchanged(database_path) << "\n";
            printSkipped(err, result.skipped);
            if (!result.damaged_library_kept_as.isEmpty())
                err << "The damaged library could not be moved back and is kept as "
                    << QDir::toNativeSeparators(result.damaged_library_kept_as) << "\n";
            return 1;
        }
        if (!result.damaged_library_kept_as.isEmpty())
            err << LibraryMessages::movedAside(database_path, result.damaged_library_kept_as) << "\n";
        out << "recordings: " << result.recordings << "\n"
            << "samples: " << result.samples << "\n"
            << "unusable samples: " << result.unusable_samples << "\n"
            << "skipped: " << result.skipped.size() << "\n";
        printSkipped(out, result.skipped);
        out << "rear files: " << (rear_files ? "yes" : "no") << "\n"
            << "bytes read: " << result.bytes_read << "\n"
            << "seconds: " << QString::number(timer.elapsed() / 1000.0, 'f', 3) << "\n";
        return 0;
    } catch (const LibraryBuildError& error) {
        err << "trevano-cli index: " << error.message() << "\n"
            << LibraryMessages::keptUnchanged(database_path) << "\n";
        return 1;
    }
}

} // namespace trevano::cli
