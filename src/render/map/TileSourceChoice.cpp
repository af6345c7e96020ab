#include "render/map/TileSourceChoice.h"

#include "render/map/MbTilesTileSource.h"
#include "render/map/TileDiskCache.h"

#include <QUrl>

namespace trevano {

bool TileSourceChoice::isUsableUrlTemplate(const QString& url_template) {
    if (!url_template.contains(QLatin1String("{z}")) || !url_template.contains(QLatin1String("{x}")) ||
        !url_template.contains(QLatin1String("{y}")))
        return false;
    const QUrl url(url_template);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
                             scheme == QLatin1String("file"));
}

TileSourceChoice::Made TileSourceChoice::make() const {
    Made made;
    if (!mbtiles_path.isEmpty()) {
        MbTilesTileSource::OpenResult opened = MbTilesTileSource::open(mbtiles_path);
        if (!opened.source) {
            made.error = opened.error;
            return made;
        }
        made.source = std::move(opened.source);
        return made;
    }
    const QString url =
        isUsableUrlTemplate(url_template) ? url_template : NetworkTileSource::defaultUrlTemplate();
    made.source = std::make_unique<NetworkTileSource>(
        std::make_unique<TileDiskCache>(TileDiskCache::defaultFolder(url)), url, network_mode);
    return made;
}

} // namespace trevano
