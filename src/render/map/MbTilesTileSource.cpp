#include "render/map/MbTilesTileSource.h"

#include "core/library/MbTilesArchive.h"

#include <QRegularExpression>

namespace trevano {

MbTilesTileSource::MbTilesTileSource(std::unique_ptr<MbTilesArchive> archive)
    : archive_(std::move(archive)) {
    attribution_ = archive_->attribution();
}

MbTilesTileSource::~MbTilesTileSource() = default;

MbTilesTileSource::OpenResult MbTilesTileSource::open(const QString& path) {
    MbTilesArchive::OpenResult opened = MbTilesArchive::open(path);
    if (!opened.archive)
        return {nullptr, opened.error};
    return {std::unique_ptr<MbTilesTileSource>(new MbTilesTileSource(std::move(opened.archive))), {}};
}

std::optional<QImage> MbTilesTileSource::tile(const TileKey& key) {
    const std::optional<QByteArray> bytes = archive_->tileBytes(key.zoom, key.x, key.y);
    if (!bytes)
        return std::nullopt;
    // Stored bytes that are not a picture are a missing tile, not a broken map.
    QImage image = QImage::fromData(*bytes);
    if (image.isNull())
        return std::nullopt;
    return image;
}

QString MbTilesTileSource::attribution() const {
    // Archives often keep the credit as HTML ("&copy; <a ...>OpenStreetMap</a> ..."):
    // the map draws plain text.
    QString text = attribution_;
    text.replace(QStringLiteral("&copy;"), QStringLiteral("©"));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text = text.simplified();
    return text;
}

} // namespace trevano
