#pragma once

#include <QString>

namespace trevano {

// Where blackbox.db and trace.kml live: beside the program when that folder can be
// written, otherwise (an installed program) in the user's data folder.
class LibraryLocation {
public:
    static constexpr const char* kDatabaseFileName = "blackbox.db";

    // The folder for the library files, created when needed.
    static QString dataFolder(const QString& program_folder);
    static QString databasePath(const QString& program_folder);
};

} // namespace trevano
