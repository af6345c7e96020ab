#include "core/library/FolderScanner.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <functional>

namespace trevano {

namespace {

enum class WalkStep { Continue, Stop };

// Calls visit_file for every file of the tree; returns Stop when visit_file asked to stop.
WalkStep walk(const QString& folder, const std::function<WalkStep(const QFileInfo&)>& visit_file) {
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        if (info.isDir()) {
            if (info.isSymLink())
                continue;
            if (walk(info.filePath(), visit_file) == WalkStep::Stop)
                return WalkStep::Stop;
        } else if (visit_file(info) == WalkStep::Stop) {
            return WalkStep::Stop;
        }
    }
    return WalkStep::Continue;
}

QString withoutTrailingSeparator(QString folder) {
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

} // namespace

bool FolderScanner::containsRearFiles(const QString& folder) {
    bool found = false;
    walk(folder, [&found](const QFileInfo& info) {
        if (RecordingName::side(info.fileName()) == ViewSide::Rear) {
            found = true;
            return WalkStep::Stop;
        }
        return WalkStep::Continue;
    });
    return found;
}

FolderList FolderScanner::scan(const QString& folder) {
    FolderList records;
    walk(folder, [&records](const QFileInfo& info) {
        const QString name = info.fileName();
        if (!RecordingName::isListedKind(name) || RecordingName::isRearOnly(name) || info.size() == 0)
            return WalkStep::Continue;
        records.append({withoutTrailingSeparator(QDir::toNativeSeparators(info.path())), name,
                        info.lastModified().toLocalTime(), info.size(), RecordingName::listKind(name)});
        return WalkStep::Continue;
    });
    return records;
}

} // namespace trevano
