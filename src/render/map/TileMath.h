#pragma once

#include "render/map/GeoPoint.h"
#include "render/map/TileKey.h"

#include <QPointF>
#include <QSize>

#include <optional>
#include <vector>

namespace trevano {

// The part of the globe a set of places covers. east_deg may exceed 180 when the places
// straddle the antimeridian: the box then runs from west_deg eastwards across it (a track
// from 179.9° E to 179.9° W is 0.2° wide, not 359.8°).
struct GeoBounds {
    double south_deg = 0;
    double north_deg = 0;
    double west_deg = 0;
    double east_deg = 0;

    double widthDeg() const { return east_deg - west_deg; }
    GeoPoint centre() const;
};

// Web Mercator (EPSG:3857) as tile servers cut it: at zoom z the world is a square of
// 256 * 2^z pixels, x from the antimeridian eastwards, y from the north. Latitudes beyond
// ±85.05112878° are not on the map and are clamped to its edge.
class TileMath {
public:
    static constexpr int kTileSize_px = 256;
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 19;
    static constexpr double kMaxLatitude_deg = 85.05112878;

    static int clampZoom(int zoom);
    static double clampLatitude(double latitude_deg);
    // Into [-180, 180).
    static double wrapLongitude(double longitude_deg);

    static int tilesPerSide(int zoom) { return 1 << clampZoom(zoom); }
    static double worldSize_px(int zoom) { return double(kTileSize_px) * tilesPerSide(zoom); }

    // The place's pixel in the world square at the zoom; x in [0, worldSize_px).
    static QPointF worldPixel(GeoPoint point, int zoom);
    // The place at a world pixel; x may lie outside the square (it wraps), y is clamped.
    static GeoPoint geoPoint(QPointF world_px, int zoom);

    // A column number of any size folded into the grid: -1 is the last column.
    static int wrapTileX(qint64 x, int zoom);
    // The tile holding a world pixel: x wraps across the antimeridian, y is clamped to
    // the grid.
    static TileKey tileAt(QPointF world_px, int zoom);
    static TileKey tileAt(GeoPoint point, int zoom) { return tileAt(worldPixel(point, zoom), zoom); }

    // The smallest box holding the places, across the antimeridian when that is smaller.
    // Nothing for no places.
    static std::optional<GeoBounds> boundsOf(const std::vector<GeoPoint>& points);

    // The largest zoom at which the box fits the viewport with margin_px free on each side;
    // kMinZoom when even that is too small, kMaxZoom for a single place.
    static int zoomToFit(const GeoBounds& bounds, QSize viewport_px, int margin_px = 0);
};

} // namespace trevano
