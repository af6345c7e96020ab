#include "core/card/CardScanner.h"

#include "core/common/RegularFile.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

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
    else if (!root.isReadable() || !root.isExecutable())
        result.error = QStringLiteral("the folder cannot be read");
    else
        walk(root.absoluteFilePath(), QString(), 0, result);
    return result;
}

void CardScanner::walk(const QString& folder, const QString& relative_folder, int depth,
                       CardScanResult& result) const {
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
            else if (!info.isReadable() || !info.isExecutable())
                result.skipped.push_back({relative, kUnreadableFolder});
            else
                walk(info.absoluteFilePath(), relative, depth + 1, result);
        } else if (!info.exists()) {
            result.skipped.push_back({relative, QStringLiteral("gone while the folder was read")});
        } else if (!info.isFile()) {
            result.skipped.push_back({relative, kNotRegular});
        } else {
            classify(info.absoluteFilePath(), relative, result);
        }
    }
}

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
