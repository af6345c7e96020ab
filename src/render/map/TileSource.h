#pragma once

#include "render/map/TileKey.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

namespace trevano {

// Where the map's tiles come from. tile() answers at once from what is at hand (memory,
// a file, a disk cache) and never waits; a source that can fetch tiles (the network)
// starts doing so on request() and says tileArrived when tile() has the tile. The map
// draws what tile() gives, asks for the rest and redraws on tileArrived.
class TileSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The tile's picture when it is at hand; nothing when it is not (yet).
    virtual std::optional<QImage> tile(const TileKey& key) = 0;

    // Asks for a tile tile() did not have. Sources without a way to fetch ignore it.
    virtual void request(const TileKey& key) { Q_UNUSED(key); }

    // The credit line the tiles' licence asks for, shown at the map's bottom right.
    virtual QString attribution() const = 0;

signals:
    // A tile asked for is now at hand: draw again.
    void tileArrived(trevano::TileKey key);
    // A tile asked for could not be had (no network, server error); reason in words.
    void tileFailed(trevano::TileKey key, const QString& reason);
};

} // namespace trevano
