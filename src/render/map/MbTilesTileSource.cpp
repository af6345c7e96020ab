#include "render/map/MbTilesTileSource.h"

#include "core/library/MbTilesArchive.h"

#include <QRegularExpression>

namespace trevano {

namespace {

// 256 px tiles decode to 256 kB: 64 MB keeps a few screens' worth.
constexpr int kMemoryCache_kb = 64 * 1024;

} // namespace

MbTilesTileSource::MbTilesTileSource(std::unique_ptr<MbTilesArchive> archive)
    : archive_(std::move(archive))
    , memory_(kMemoryCache_kb) {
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
    if (const QImage* image = memory_.object(key))
        return *image;
    const std::optional<QByteArray> bytes = archive_->tileBytes(key.zoom, key.x, key.y);
    if (!bytes)
        return std::nullopt;
    // Stored bytes that are not a picture are a missing tile, not a broken map.
    QImage image = QImage::fromData(*bytes);
    if (image.isNull())
        return std::nullopt;
    memory_.insert(key, new QImage(image), std::max(1, int(image.sizeInBytes() / 1024)));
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
