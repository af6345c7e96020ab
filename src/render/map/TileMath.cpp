#include "render/map/TileMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trevano {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

double positiveModulo(double value, double modulus) {
    const double r = std::fmod(value, modulus);
    return r < 0 ? r + modulus : r;
}

} // namespace

GeoPoint GeoBounds::centre() const {
    return {(south_deg + north_deg) / 2, TileMath::wrapLongitude((west_deg + east_deg) / 2)};
}

int TileMath::clampZoom(int zoom) {
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

double TileMath::clampLatitude(double latitude_deg) {
    if (std::isnan(latitude_deg))
        return 0;
    return std::clamp(latitude_deg, -kMaxLatitude_deg, kMaxLatitude_deg);
}

double TileMath::wrapLongitude(double longitude_deg) {
    if (!std::isfinite(longitude_deg))
        return 0;
    return positiveModulo(longitude_deg + 180.0, 360.0) - 180.0;
}

QPointF TileMath::worldPixel(GeoPoint point, int zoom) {
    const double size_px = worldSize_px(zoom);
    const double latitude_rad = clampLatitude(point.latitude_deg) / kDegreesPerRadian;
    const double x = (wrapLongitude(point.longitude_deg) + 180.0) / 360.0 * size_px;
    const double y =
        (1.0 - std::log(std::tan(latitude_rad) + 1.0 / std::cos(latitude_rad)) / std::numbers::pi) / 2.0 *
        size_px;
    return {std::min(x, std::nextafter(size_px, 0.0)), std::clamp(y, 0.0, size_px)};
}

GeoPoint TileMath::geoPoint(QPointF world_px, int zoom) {
    const double size_px = worldSize_px(zoom);
    const double longitude_deg = wrapLongitude(world_px.x() / size_px * 360.0 - 180.0);
    const double n = std::numbers::pi * (1.0 - 2.0 * std::clamp(world_px.y(), 0.0, size_px) / size_px);
    const double latitude_deg = std::atan(std::sinh(n)) * kDegreesPerRadian;
    return {clampLatitude(latitude_deg), longitude_deg};
}

int TileMath::wrapTileX(qint64 x, int zoom) {
    const qint64 n = tilesPerSide(zoom);
    const qint64 r = x % n;
    return int(r < 0 ? r + n : r);
}

TileKey TileMath::tileAt(QPointF world_px, int zoom) {
    const int z = clampZoom(zoom);
    const int n = tilesPerSide(z);
    const double x = std::isfinite(world_px.x()) ? std::floor(world_px.x() / kTileSize_px) : 0;
    const double y = std::isfinite(world_px.y()) ? std::floor(world_px.y() / kTileSize_px) : 0;
    // Far-off pixels are folded before the cast so the cast cannot overflow.
    const qint64 column = qint64(positiveModulo(x, n));
    return {z, wrapTileX(column, z), int(std::clamp(y, 0.0, double(n - 1)))};
}

std::optional<GeoBounds> TileMath::boundsOf(const std::vector<GeoPoint>& points) {
    if (points.empty())
        return std::nullopt;
    GeoBounds plain{90, -90, 180, -180};
    // The same longitudes counted from the antimeridian (0..360): a track across it is
    // narrow in this count.
    double east_west_min = 360, east_west_max = 0;
    for (const GeoPoint& p : points) {
        const double latitude_deg = clampLatitude(p.latitude_deg);
        const double longitude_deg = wrapLongitude(p.longitude_deg);
        plain.south_deg = std::min(plain.south_deg, latitude_deg);
        plain.north_deg = std::max(plain.north_deg, latitude_deg);
        plain.west_deg = std::min(plain.west_deg, longitude_deg);
        plain.east_deg = std::max(plain.east_deg, longitude_deg);
        const double shifted_deg = positiveModulo(longitude_deg, 360.0);
        east_west_min = std::min(east_west_min, shifted_deg);
        east_west_max = std::max(east_west_max, shifted_deg);
    }
    if (east_west_max - east_west_min < plain.widthDeg()) {
        GeoBounds across = plain;
        across.west_deg = east_west_min > 180 ? east_west_min - 360 : east_west_min;
        across.east_deg = across.west_deg + (east_west_max - east_west_min);
        return across;
    }
    return plain;
}

int TileMath::zoomToFit(const GeoBounds& bounds, QSize viewport_px, int margin_px) {
    const double usable_width_px = std::max(1, viewport_px.width() - 2 * margin_px);
    const double usable_height_px = std::max(1, viewport_px.height() - 2 * margin_px);
    for (int zoom = kMaxZoom; zoom > kMinZoom; --zoom) {
        const double size_px = worldSize_px(zoom);
        const double width_px = bounds.widthDeg() / 360.0 * size_px;
        const double height_px =
            worldPixel({bounds.south_deg, 0}, zoom).y() - worldPixel({bounds.north_deg, 0}, zoom).y();
        if (width_px <= usable_width_px && height_px <= usable_height_px)
            return zoom;
    }
    return kMinZoom;
}

} // namespace trevano
