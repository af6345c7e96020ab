#pragma once

#include "render/map/TileSource.h"

#include <QCache>

#include <memory>

namespace trevano {

class MbTilesArchive;

// Tiles from an MBTiles file on the disk, decoded as they are asked for. Everything it has
// is at hand: request() has nothing to fetch.
class MbTilesTileSource : public TileSource {
    Q_OBJECT

public:
    struct OpenResult {
        std::unique_ptr<MbTilesTileSource> source; // null when the file cannot be read
        QString error;                             // names the file and the reason
    };
    static OpenResult open(const QString& path);

    ~MbTilesTileSource() override;

    std::optional<QImage> tile(const TileKey& key) override;
    // The archive's own attribution as plain text; empty when the archive gives none (the
    // map cannot know whose data an archive holds).
    QString attribution() const override;

private:
    explicit MbTilesTileSource(std::unique_ptr<MbTilesArchive> archive);

    std::unique_ptr<MbTilesArchive> archive_;
    QString attribution_;
    // Decoded tiles, so a redraw neither queries nor decodes again; cost in kilobytes.
    QCache<TileKey, QImage> memory_;
};

} // namespace trevano
