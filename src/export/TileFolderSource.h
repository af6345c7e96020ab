#pragma once

#include "render/map/TileDiskCache.h"
#include "render/map/TileSource.h"

#include <QString>

namespace trevano {

// The map's disk cache folder (folder/z/x/y.png), read and never written: an export must
// not change the viewer's cache, and never downloads. Expired tiles are as good as fresh
// ones for a picture.
class TileFolderSource : public TileSource {
public:
    explicit TileFolderSource(const QString& folder);

    std::optional<QImage> tile(const TileKey& key) override;
    // Whose tiles a cache folder holds is not written in it; the viewer's server is
    // OpenStreetMap's unless the user chose another, so its credit is given.
    QString attribution() const override;

private:
    TileDiskCache m_cache; // only for its file names
};

} // namespace trevano
