#pragma once

#include <QHashFunctions>
#include <QMetaType>

namespace trevano {

// One tile of the slippy-map grid: zoom, column x (from the antimeridian eastwards) and
// row y (from the north), as tile servers name them in z/x/y.
struct TileKey {
    int zoom = 0;
    int x = 0;
    int y = 0;

    friend bool operator==(const TileKey&, const TileKey&) = default;
};

inline size_t qHash(const TileKey& key, size_t seed = 0) noexcept {
    return qHashMulti(seed, key.zoom, key.x, key.y);
}

} // namespace trevano

Q_DECLARE_METATYPE(trevano::TileKey)
