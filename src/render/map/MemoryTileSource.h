#pragma once

#include "render/map/TileSource.h"

#include <QHash>

namespace trevano {

// Tiles held in memory: for drawing from tiles already decoded, and for tests.
class MemoryTileSource : public TileSource {
    Q_OBJECT

public:
    explicit MemoryTileSource(QString attribution = {}, QObject* parent = nullptr)
        : TileSource(parent)
        , attribution_(std::move(attribution)) {}

    void insert(const TileKey& key, const QImage& image) { tiles_.insert(key, image); }
    qsizetype count() const { return tiles_.size(); }

    std::optional<QImage> tile(const TileKey& key) override {
        const auto it = tiles_.constFind(key);
        if (it == tiles_.constEnd())
            return std::nullopt;
        return *it;
    }
    QString attribution() const override { return attribution_; }

private:
    QString attribution_;
    QHash<TileKey, QImage> tiles_;
};

} // namespace trevano
