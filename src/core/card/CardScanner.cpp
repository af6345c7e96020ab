#include "core/card/CardScanner.h"

#include "core/common/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#else
#include <QDirIterator>
#endif

namespace trevano {

CardScanner::CardScanner(const CardLayoutRegistry& registry, int max_depth)
    : m_registry(registry)
    , m_max_depth(max_depth) {}

bool CardScanner::isSideFileName(const QString& file_name) {
    const QString suffix = file_name.section(QLatin1Char('.'), -1).toLower();
    if (!file_name.contains(QLatin1Char('.')))
        return false;
    for (const char* side : {"gps", "3gf", "json", "nmea", "thm", "lrv"})
        if (suffix == QLatin1String(side))
            return true;
    return false;
}

CardScanResult CardScanner::scan(const QString& folder) const {
    CardScanResult result;
    const QFileInfo root(folder);
    if (!root.exists())
        result.error = QStringLiteral("no such folder");
    else if (!root.isDir())
        result.error = QStringLiteral("not a folder");
    else if (walk(root.absoluteFilePath(), QString(), 0, result) == WalkOutcome::FolderUnreadable)
        result.error = QStringLiteral("the folder cannot be read");
    std::sort(
        result.skipped.begin(), result.skipped.end(),
        [](const CardSkippedFile& a, const CardSkippedFile& b) { return a.relative_path < b.relative_path; });
    return result;
}

#ifdef Q_OS_UNIX
// A name is bytes here: QDir and QFileInfo decode names to text and back, and an entry whose
// name is not valid in the system's encoding does not survive that and vanishes from their
// listing without a word. Reading the folder's bytes lets every entry be listed.
CardScanner::WalkOutcome CardScanner::walk(const QString& folder, const QString& relative_folder, int depth,
                                           CardScanResult& result) const {
    const QByteArray folder_bytes = QFile::encodeName(folder);
    DIR* dir = ::opendir(folder_bytes.constData());
    if (!dir)
        return WalkOutcome::FolderUnreadable;
    const QByteArray prefix = folder_bytes.endsWith('/') ? folder_bytes : folder_bytes + '/';
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString text = QFile::decodeName(name);
        const QString relative = relative_folder.isEmpty() ? text : relative_folder + QLatin1Char('/') + text;
        if (QFile::encodeName(text) != name) {
            result.skipped.push_back({relative, kUndecodableName});
            continue;
        }
        const QByteArray path = prefix + name;
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0) {
            result.skipped.push_back({relative, QStringLiteral("gone while the folder was read")});
        } else if (S_ISLNK(status.st_mode)) {
            result.skipped.push_back({relative, kSymbolicLink});
        } else if (S_ISDIR(status.st_mode)) {
            if (depth + 1 > m_max_depth)
                result.skipped.push_back(
                    {relative, QStringLiteral("a folder deeper than %1 levels, not read").arg(m_max_depth)});
            else if (walk(QFile::decodeName(path), relative, depth + 1, result) ==
                     WalkOutcome::FolderUnreadable)
                result.skipped.push_back({relative, kUnreadableFolder});
        } else if (!S_ISREG(status.st_mode)) {
            result.skipped.push_back({relative, kNotRegular});
        } else {
            classify(QFile::decodeName(path), relative, result);
        }
    }
    ::closedir(dir);
    return WalkOutcome::Read;
}
#else
CardScanner::WalkOutcome CardScanner::walk(const QString& folder, const QString& relative_folder, int depth,
                                           CardScanResult& result) const {
    const QFileInfo here(folder);
    if (!here.isReadable() || !here.isExecutable())
        return WalkOutcome::FolderUnreadable;
    // One level at a time, so the depth is ours to count and a link is never entered.
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        const QString relative = relative_folder.isEmpty()
                                     ? info.fileName()
                                     : relative_folder + QLatin1Char('/') + info.fileName();
        if (info.isSymLink()) {
            result.skipped.push_back({relative, kSymbolicLink});
        } else if (info.isDir()) {
            if (depth + 1 > m_max_depth)
                result.skipped.push_back(
                    {relative, QStringLiteral("a folder deeper than %1 levels, not read").arg(m_max_depth)});
            else if (walk(info.absoluteFilePath(), relative, depth + 1, result) ==
                     WalkOutcome::FolderUnreadable)
                result.skipped.push_back({relative, kUnreadableFolder});
        } else if (!info.exists()) {
            result.skipped.push_back({relative, QStringLiteral("gone while the folder was read")});
        } else if (!info.isFile()) {
            result.skipped.push_back({relative, kNotRegular});
        } else {
            classify(info.absoluteFilePath(), relative, result);
        }
    }
    return WalkOutcome::Read;
}
#endif

void CardScanner::classify(const QString& path, const QString& relative_path, CardScanResult& result) const {
    if (std::optional<CardFile> file = m_registry.read(relative_path)) {
        result.files.push_back(std::move(*file));
        return;
    }
    if (std::optional<CardSideFile> side = m_registry.readSideFile(relative_path)) {
        if (side->kind == CardSideKind::EventDescription) {
            // A description that cannot be read leaves the recording without its event;
            // the file is still listed with the recording.
            QFile file;
            QString reason;
            if (RegularFile::openForReading(file, path, reason))
                side->event = CardEvent::fromJson(file.read(CardEvent::kMaxDescriptionBytes));
        }
        result.side_files.push_back(std::move(*side));
        return;
    }
    const QString file_name = relative_path.section(QLatin1Char('/'), -1);
    result.skipped.push_back({relative_path, isSideFileName(file_name) ? kOrphanSideFile : kUnknownName});
}

} // namespace trevano
