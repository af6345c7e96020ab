#pragma once

#include "core/library/LibraryPathMap.h"
#include "gui/common/UserPreferences.h"

#include <QString>
#include <QStringList>

namespace trevano {

// The viewer's choice of library: the file on this computer, or a library on a server
// (its URL, which never holds a password), and where this computer finds the recordings
// of a shared folder. Kept in the user's preferences.
struct LibrarySetting {
    LibraryStoreChoice store = LibraryStoreChoice::ThisComputer;
    QString file_path; // this computer's library file (blackbox.db in the data folder)
    QString server_url;
    LibraryPathMap path_map;

    // What Library::open takes: the file's path or the server's URL.
    QString address() const { return store == LibraryStoreChoice::Server ? server_url : file_path; }
    bool isServer() const { return store == LibraryStoreChoice::Server; }

    // As the preferences hold it; file_path is this computer's library file.
    static LibrarySetting load(const QString& file_path);
    // Into the preferences. False (and nothing stored) when the server's URL cannot be
    // kept (it holds a password or does not read as a server's address).
    bool save() const;

    // The rules as lines "LIBRARY_PREFIX=LOCAL_PREFIX", and back: a line that does not read
    // is named in bad_line (the first one) and the result is empty.
    static QStringList pathMapLines(const LibraryPathMap& path_map);
    static LibraryPathMap pathMapFromLines(const QStringList& lines, QString* bad_line = nullptr);
};

} // namespace trevano
