#include "core/library/FolderScanner.h"

#include "core/card/CardLayoutRegistry.h"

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
            if (file.size_bytes == 0)
                return WalkStep::Continue;
            const QString folder = withoutTrailingSeparator(QDir::toNativeSeparators(file.folder));
            // Another make's rule decides only for names the recorder's own rule does not read;
            // so a name such as "REC_2023_01_01_12_00_00_R.MP4" in a kind folder is that make's
            // rear view, not a row of its own, although it holds "rec" and ".mp4".
            if (const std::optional<CardFile> other = otherMakeFile(file.folder, file.name)) {
                // The list shows when the camera started the recording, as its name writes
                // it: a card copied to a disk gives every file the day of the copy.
                const QDateTime shown_time = other->start_time.isValid() ? other->start_time : file.modified;
                if (isMainView(*other))
                    records.append({folder, file.name, shown_time, file.size_bytes, listKindOf(other->kind)});
                return WalkStep::Continue;
            }
            if (!RecordingName::isListedKind(file.name) || RecordingName::isRearOnly(file.name))
                return WalkStep::Continue;
            records.append(
                {folder, file.name, file.modified, file.size_bytes, RecordingName::listKind(file.name)});
            return WalkStep::Continue;
        },
        unreadable_folders);
    return records;
}

std::optional<CardFile> FolderScanner::otherMakeFile(const QString& folder, const QString& file_name) {
    // The whole path is given, so a rule sees the folders it looks for (Record, TeslaCam/
    // SavedClips/<event>, …) whether the user chose the card, its top folder or that folder.
    QString path = QDir::fromNativeSeparators(folder);
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    std::optional<CardFile> file = CardLayoutRegistry::standard().read(path + file_name);
    if (!file || file->layout == QLatin1String("trevano"))
        return std::nullopt;
    return file;
}

bool FolderScanner::isMainView(const CardFile& file) {
    if (file.join == CardViewJoin::Chapters)
        return file.role == ViewRole::Part && file.part_number == 1;
    return file.role == ViewRole::Front;
}

ListKind FolderScanner::listKindOf(RecordingKind kind) {
    switch (kind) {
    case RecordingKind::Event:
        return ListKind::Event;
    case RecordingKind::Manual:
        return ListKind::Manual;
    case RecordingKind::Normal:
    // A camera keeps recording while the car is parked as it does while driving, and writes
    // what sets off its sensor while parked as an event of its own (an impact while parked is
    // an event file): the parking loop is listed with the normal recordings, so the event rows
    // stay the moments something happened.
    case RecordingKind::Parking:
        return ListKind::Normal;
    }
    return ListKind::Unknown;
}

EventTypeCode FolderScanner::eventTypeOf(RecordingKind kind) {
    switch (listKindOf(kind)) {
    case ListKind::Event:
        return EventTypeCode::Event;
    case ListKind::Manual:
        return EventTypeCode::Manual;
    case ListKind::Normal:
        return EventTypeCode::Normal;
    case ListKind::Unknown:
        break;
    }
    return EventTypeCode::Unknown;
}

} // namespace trevano
