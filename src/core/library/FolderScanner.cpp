#include "core/library/FolderScanner.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <functional>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#else
#include <QDirIterator>
#include <QFileInfo>
#endif

namespace trevano {

namespace {

enum class WalkStep { Continue, Stop };

struct FoundFile {
    QString folder; // as the walk reached it
    QString name;
    qint64 size_bytes = 0;
    QDateTime modified; // local time
};

using VisitFile = std::function<WalkStep(const FoundFile&)>;

#ifdef Q_OS_UNIX
// File names are bytes here; QDir and QFileInfo decode them to QString and back, and a name
// that is not valid UTF-8 does not survive that round trip (its size reads as 0 and it was
// dropped without a word). Reading the bytes keeps every entry.
WalkStep walk(const QByteArray& folder, const VisitFile& visit_file, QStringList* unreadable) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        if (unreadable)
            *unreadable << QStringLiteral("%1: %2").arg(QFile::decodeName(folder), qt_error_string(errno));
        return WalkStep::Continue;
    }
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    WalkStep step = WalkStep::Continue;
    while (step == WalkStep::Continue) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0 && unreadable)
                *unreadable << QStringLiteral("%1: %2").arg(QFile::decodeName(folder),
                                                            qt_error_string(errno));
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = prefix + name;
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0)
            continue; // gone since the folder was read
        if (S_ISLNK(status.st_mode)) {
            struct stat target {};
            if (::stat(path.constData(), &target) == 0) {
                if (S_ISDIR(target.st_mode))
                    continue;
                status = target;
            } else {
                status.st_size = 0; // a broken link
            }
        }
        if (S_ISDIR(status.st_mode)) {
            step = walk(path, visit_file, unreadable);
            continue;
        }
        FoundFile file;
        file.folder = QFile::decodeName(folder);
        file.name = QFile::decodeName(name);
        file.size_bytes = status.st_size;
        file.modified = QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 +
                                                       status.st_mtim.tv_nsec / 1000000)
                            .toLocalTime();
        step = visit_file(file);
    }
    ::closedir(dir);
    return step;
}

WalkStep walk(const QString& folder, const VisitFile& visit_file, QStringList* unreadable) {
    return walk(QFile::encodeName(folder), visit_file, unreadable);
}
#else
WalkStep walk(const QString& folder, const VisitFile& visit_file, QStringList* unreadable) {
    if (!QFileInfo(folder).isDir()) {
        if (unreadable)
            *unreadable << QStringLiteral("%1: not a folder").arg(folder);
        return WalkStep::Continue;
    }
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        if (info.isDir()) {
            if (info.isSymLink())
                continue;
            if (walk(info.filePath(), visit_file, unreadable) == WalkStep::Stop)
                return WalkStep::Stop;
        } else if (visit_file({info.path(), info.fileName(), info.size(),
                               info.lastModified().toLocalTime()}) == WalkStep::Stop) {
            return WalkStep::Stop;
        }
    }
    return WalkStep::Continue;
}
#endif

QString withoutTrailingSeparator(QString folder) {
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

} // namespace

bool FolderScanner::containsRearFiles(const QString& folder) {
    bool found = false;
    walk(
        folder,
        [&found](const FoundFile& file) {
            if (RecordingName::side(file.name) == ViewSide::Rear) {
                found = true;
                return WalkStep::Stop;
            }
            return WalkStep::Continue;
        },
        nullptr);
    return found;
}

FolderList FolderScanner::scan(const QString& folder, QStringList* unreadable_folders) {
    FolderList records;
    walk(
        folder,
        [&records](const FoundFile& file) {
            if (!RecordingName::isListedKind(file.name) || RecordingName::isRearOnly(file.name) ||
                file.size_bytes == 0)
                return WalkStep::Continue;
            records.append({withoutTrailingSeparator(QDir::toNativeSeparators(file.folder)), file.name,
                            file.modified, file.size_bytes, RecordingName::listKind(file.name)});
            return WalkStep::Continue;
        },
        unreadable_folders);
    return records;
}

} // namespace trevano
