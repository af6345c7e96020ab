#pragma once

#include <QList>
#include <QString>

namespace trevano {

// Where blackbox.db and trace.kml live: in the user's data folder (on Linux
// ~/.local/share/Trevano), whichever program asks, so the viewer and the command line
// name the same library and a program folder that can be written (a build tree, a
// portable copy) is no longer filled with user data.
class LibraryLocation {
public:
    static constexpr const char* kDatabaseFileName = "blackbox.db";
    static constexpr const char* kTraceFileName = "trace.kml";
    // The viewer's application name, which names its data folder.
    static constexpr const char* kApplicationName = "Trevano";

    // The viewer's QStandardPaths::AppDataLocation, also when another program (the
    // command line, a test) asks. Not created.
    static QString userDataFolder();
    // The user's data folder, created when needed.
    static QString dataFolder();
    // A given folder for the library files (a report window's, a test's), created when needed.
    static QString dataFolder(const QString& folder);
    static QString databasePath();
    static QString databasePath(const QString& folder);
    static QString tracePath();

    // What happened to one file found beside the program.
    struct Move {
        enum class Outcome {
            Moved,    // now in the data folder, gone from beside the program
            KeptBoth, // the data folder already held one: it is kept, the other left alone
            NotMoved, // it could not be moved: it stays beside the program (reason says why)
        };
        QString from;
        QString to;
        Outcome outcome = Outcome::Moved;
        QString reason;
    };
    // A blackbox.db or trace.kml found beside the program (where a program folder that
    // could be written once held them) moves into data_folder. A file the data folder already holds
    // is never overwritten; a file that cannot be moved stays where it is. Files that are
    // not there are not listed.
    static QList<Move> moveFromProgramFolder(const QString& program_folder, const QString& data_folder);
};

} // namespace trevano
