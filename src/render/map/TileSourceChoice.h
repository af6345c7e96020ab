#pragma once

#include "render/map/NetworkTileSource.h"
#include "render/map/TileSource.h"

#include <QString>

#include <memory>

namespace trevano {

// Where the user wants the map's tiles from: an MBTiles file on the disk when one is
// named, otherwise a tile server (its URL template, with {z}, {x} and {y}) through the
// shared disk cache, downloading only in Online mode.
struct TileSourceChoice {
    QString mbtiles_path;
    QString url_template = NetworkTileSource::defaultUrlTemplate();
    TileNetworkMode network_mode = TileNetworkMode::Online;

    // A template the map can use: http(s) or file, with {z}, {x} and {y} in it.
    static bool isUsableUrlTemplate(const QString& url_template);

    struct Made {
        std::unique_ptr<TileSource> source; // null only when the MBTiles file cannot be read
        QString error;                      // names the file and the reason
    };
    // The source chosen. An MBTiles file that cannot be read gives no source and the
    // reason; an unusable URL template falls back to the default server.
    Made make() const;
};

} // namespace trevano
