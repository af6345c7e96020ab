#pragma once

#include <QPoint>
#include <QString>

#include <optional>

namespace trevano {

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
};

} // namespace trevano
