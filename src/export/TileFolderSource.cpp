/*
 * Reads map tiles from the viewer's cache folder, using the cache's own file names. It gives
 * nothing for a missing, oversized or undecodable file.
 */
#include "export/TileFolderSource.h"

#include "core/common/RegularFile.h"
#include "render/map/OsmAttribution.h"

#include <QFile>

namespace trevano {

TileFolderSource::TileFolderSource(const QString& folder)
    : m_cache(folder) {}

std::optional<QImage> TileFolderSource::tile(const TileKey& key) {
    QFile file;
    QString reason;
    if (!RegularFile::openForReading(file, m_cache.tilePath(key), reason))
        return std::nullopt;
    // A file above the cache's size limit is refused before it is read whole into memory.
    if (file.size() > TileDiskCache::kMaxTile_bytes)
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(file.readAll()) || image.isNull())
        return std::nullopt;
    return image;
}

QString TileFolderSource::attribution() const {
    return OsmAttribution::text();
}

} // namespace trevano
