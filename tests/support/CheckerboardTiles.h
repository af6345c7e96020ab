#pragma once

// Map tiles held in memory for tests of the map's drawing: two colours in a checkerboard,
// so a pixel says which tile was drawn there.

#include "render/map/MemoryTileSource.h"
#include "render/map/TileMath.h"

#include <QColor>
#include <QImage>
#include <QList>

namespace trevano::test {

inline QColor tileColour(const TileKey& key) {
    return (key.x + key.y) % 2 == 0 ? QColor(0x40, 0xa0, 0x40) : QColor(0xa0, 0x40, 0xa0);
}

inline QImage solidTile(const QColor& colour) {
    QImage image(TileMath::kTileSize_px, TileMath::kTileSize_px, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Every tile of the zoom within so many tiles of the place's tile, so a picture of that
// size around it is covered.
inline void fillAround(MemoryTileSource& source, GeoPoint centre, int zoom, int columns_each_side = 3,
                       int rows_each_side = 3) {
    const TileKey middle = TileMath::tileAt(centre, zoom);
    const int n = TileMath::tilesPerSide(zoom);
    for (int dy = -rows_each_side; dy <= rows_each_side; ++dy)
        for (int dx = -columns_each_side; dx <= columns_each_side; ++dx) {
            const int y = middle.y + dy;
            if (y < 0 || y >= n)
                continue;
            const TileKey key{zoom, TileMath::wrapTileX(middle.x + dx, zoom), y};
            source.insert(key, solidTile(tileColour(key)));
        }
}

// Remembers what the map asked for.
class AskingTileSource : public MemoryTileSource {
public:
    using MemoryTileSource::MemoryTileSource;
    void request(const TileKey& key) override { asked.append(key); }
    QList<TileKey> asked;
};

} // namespace trevano::test
