#include "Commands.h"

#include "core/common/DisplayName.h"
#include "core/library/FolderScanner.h"
#include "core/library/LibraryBuilder.h"
#include "core/library/LibraryRecordReader.h"

#include <QDir>
#include <QElapsedTimer>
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
    if (folder.isEmpty() || !QDir(folder).exists()) {
        err << "usage: trevano-cli index DIR [--db PATH]  (DIR must be a folder)\n";
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    const bool rear_files = FolderScanner::containsRearFiles(folder);
    const FolderList records = FolderScanner::scan(folder);
    QList<BuildEntry> entries;
    for (const auto& record : records)
        entries << BuildEntry{record.name, record.path, record.time, QString::number(record.size_bytes)};
    try {
        const BuildResult result =
            LibraryBuilder(LibraryRecordReader::reader(rear_files ? RecordingFileMode::TwoFile
                                                                  : RecordingFileMode::SingleFile))
                .build(database_path, entries);
        if (result.outcome == BuildResult::Outcome::NothingToBuild) {
            err << "There is no file for making database (" << QDir::toNativeSeparators(folder)
                << " holds no recording); the library " << database_path << " is now empty\n";
            return 1;
        }
        out << "recordings: " << result.recordings << "\n"
            << "samples: " << result.samples << "\n"
            << "unusable samples: " << result.unusable_samples << "\n"
            << "skipped: " << result.skipped.size() << "\n";
        for (const SkippedRecording& skipped : result.skipped)
            out << "skipped "
                << DisplayName::singleLine(
                       QDir::toNativeSeparators(QDir(skipped.folder).filePath(skipped.name)))
                << ": " << DisplayName::singleLine(skipped.reason) << "\n";
        out << "rear files: " << (rear_files ? "yes" : "no") << "\n"
            << "bytes read: " << result.bytes_read << "\n"
            << "seconds: " << QString::number(timer.elapsed() / 1000.0, 'f', 3) << "\n";
        return 0;
    } catch (const LibraryBuildError& error) {
        err << "trevano-cli index: " << error.message() << "\nThe library " << database_path
            << " was left as it was.\n";
        return 1;
    }
}

} // namespace trevano::cli
