#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

namespace trevano {

// Where the viewer's library is kept.
enum class LibraryStoreChoice { ThisComputer, Server };

// What the viewer remembers between runs, in the user's settings under the organisation
// and application names (the application name stands for a missing organisation name,
// which QSettings would refuse).
class UserPreferences {
public:
    // The folder recordings last came from (a "Folder" choice, a dropped folder, File
    // Open's file): the folder dialogs start there. Empty when there is none or it is gone
    // (a card pulled out).
    static QString recordingFolder();
    static void setRecordingFolder(const QString& folder);

    // The folder of the last configuration file opened or saved; empty as above.
    static QString configurationFolder();
    static void setConfigurationFolder(const QString& folder);

    // Where the main window was last.
    static std::optional<QPoint> windowPosition();
    static void setWindowPosition(QPoint position);

    // The map's tiles: an MBTiles file (empty: none) and the tile server's URL template
    // (empty: the default server).
    static QString mapMbTilesFile();
    static void setMapMbTilesFile(const QString& path);
    static QString mapTileUrlTemplate();
    static void setMapTileUrlTemplate(const QString& url_template);

    // The library: the file on this computer (as always) or a server's library, named by
    // its URL. The URL is kept while the file is chosen, so switching back finds it. An
    // address holding a password is never stored: the setter refuses it (false).
    static LibraryStoreChoice libraryStore();
    static void setLibraryStore(LibraryStoreChoice store);
    static QString libraryServerUrl();
    static bool setLibraryServerUrl(const QString& url);
    // The shared folder's rules, "LIBRARY_PREFIX=LOCAL_PREFIX" each.
    static QStringList libraryPathMap();
    static void setLibraryPathMap(const QStringList& rules);
    // The vehicle whose card a folder is (asked at its first MakeDB into a server's
    // library); empty when none was given yet.
    static QString cardVehicle(const QString& card_folder);
    static void setCardVehicle(const QString& card_folder, const QString& vehicle);
};

} // namespace trevano
