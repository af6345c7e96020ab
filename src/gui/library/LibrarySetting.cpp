/*
 * Moves the library choice between the user's preferences and a LibrarySetting, and turns the
 * shared folders' rules into lines of the form "LIBRARY_PREFIX=LOCAL_PREFIX" and back. load reads
 * the server URL before it settles the store, because the store depends on it. save writes the URL
 * first, so a URL the preferences refuse leaves the store and the rules as they were.
 */
#include "gui/library/LibrarySetting.h"

namespace trevano {

LibrarySetting LibrarySetting::load(const QString& file_path) {
    LibrarySetting setting;
    setting.file_path = file_path;
    setting.server_url = UserPreferences::libraryServerUrl();
    // A server chosen without a usable address falls back to the file.
    setting.store =
        setting.server_url.isEmpty() ? LibraryStoreChoice::ThisComputer : UserPreferences::libraryStore();
    setting.path_map = pathMapFromLines(UserPreferences::libraryPathMap());
    return setting;
}

bool LibrarySetting::save() const {
    // When the URL is refused, the function returns before the store and the rules are written.
    if (!UserPreferences::setLibraryServerUrl(server_url))
        return false;
    UserPreferences::setLibraryStore(store);
    UserPreferences::setLibraryPathMap(pathMapLines(path_map));
    return true;
}

QStringList LibrarySetting::pathMapLines(const LibraryPathMap& path_map) {
    QStringList lines;
    for (const LibraryPathMap::Rule& rule : path_map.rules())
        lines << rule.library_prefix + QLatin1Char('=') + rule.local_prefix;
    return lines;
}

LibraryPathMap LibrarySetting::pathMapFromLines(const QStringList& lines, QString* bad_line) {
    LibraryPathMap path_map;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        // Blank lines are skipped, so a trailing newline in the edit box is not taken for a bad
        // rule.
        if (trimmed.isEmpty())
            continue;
        const auto rule = LibraryPathMap::parseRule(trimmed);
        if (!rule) {
            if (bad_line)
                *bad_line = trimmed;
            // One bad line throws away every rule read so far. The map is empty even when bad_line
            // is null.
            return {};
        }
        path_map.add(*rule);
    }
    return path_map;
}

} // namespace trevano
