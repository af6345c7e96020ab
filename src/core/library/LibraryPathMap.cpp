#include "core/library/LibraryPathMap.h"

#include <QDir>
#include <QFileInfo>

namespace trevano {

namespace {

// "/" separators, no trailing separator (but a root stays a root).
QString normalised(const QString& path) {
    QString text = QDir::fromNativeSeparators(path);
    while (text.size() > 1 && text.endsWith(QLatin1Char('/')) && !text.endsWith(QLatin1String(":/")))
        text.chop(1);
    return text;
}

// The rest of path after prefix when prefix names a folder path lies in (or path itself).
std::optional<QString> restAfter(const QString& path, const QString& prefix) {
    if (prefix.isEmpty())
        return std::nullopt;
    if (path == prefix)
        return QString();
    const QString folder = prefix.endsWith(QLatin1Char('/')) ? prefix : prefix + QLatin1Char('/');
    if (!path.startsWith(folder))
        return std::nullopt;
    return path.mid(folder.size() - 1); // keeps the leading "/"
}

QString joined(const QString& prefix, const QString& rest) {
    if (rest.isEmpty())
        return prefix;
    return prefix.endsWith(QLatin1Char('/')) ? prefix + rest.mid(1) : prefix + rest;
}

// Maps path by the longest rule whose from-side matches.
QString mapped(const QString& path, const QList<LibraryPathMap::Rule>& rules, bool to_local) {
    const QString text = QDir::fromNativeSeparators(path);
    qsizetype best_length = -1;
    QString best;
    for (const LibraryPathMap::Rule& rule : rules) {
        const QString from = normalised(to_local ? rule.library_prefix : rule.local_prefix);
        const QString to = normalised(to_local ? rule.local_prefix : rule.library_prefix);
        const std::optional<QString> rest = restAfter(text, from);
        if (rest && from.size() > best_length) {
            best_length = from.size();
            best = joined(to, *rest);
        }
    }
    return best_length < 0 ? path : best;
}

} // namespace

LibraryPathMap::LibraryPathMap(QList<Rule> rules)
    : rules_(std::move(rules)) {}

std::optional<LibraryPathMap::Rule> LibraryPathMap::parseRule(const QString& text) {
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals <= 0 || equals == text.size() - 1)
        return std::nullopt;
    return Rule{text.left(equals), text.mid(equals + 1)};
}

void LibraryPathMap::add(const Rule& rule) {
    rules_ << rule;
}

QString LibraryPathMap::localPath(const QString& library_path) const {
    return mapped(library_path, rules_, true);
}

QString LibraryPathMap::libraryPath(const QString& local_path) const {
    return mapped(local_path, rules_, false);
}

RecordingLocation LibraryPathMap::locate(const QString& library_path) const {
    RecordingLocation location;
    location.library_path = library_path;
    location.local_path = localPath(library_path);
    const QFileInfo file(location.local_path);
    location.reachable = file.isFile();
    if (location.reachable)
        return location;
    const QString tried = QDir::toNativeSeparators(location.local_path);
    const QString mapping =
        location.local_path == library_path
            ? QString()
            : QStringLiteral(" (the library holds it as %1)").arg(QDir::toNativeSeparators(library_path));
    if (file.exists())
        location.problem =
            QStringLiteral("The recording is not reachable: %1%2 is not a file.").arg(tried, mapping);
    else if (!QFileInfo(file.absolutePath()).isDir())
        location.problem =
            QStringLiteral("The recording is not reachable: tried %1%2, but its folder %3 cannot "
                           "be found. Is the shared folder mounted, and does the library's path "
                           "setting map it to this computer?")
                .arg(tried, mapping, QDir::toNativeSeparators(file.absolutePath()));
    else
        location.problem = QStringLiteral("The recording is not reachable: tried %1%2, which does not exist.")
                               .arg(tried, mapping);
    return location;
}

} // namespace trevano
