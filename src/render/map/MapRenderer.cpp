#include "render/map/MapRenderer.h"

#include "render/map/TileMath.h"
#include "render/map/TileSource.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trevano {

namespace {

constexpr double kTrackStep_px = 3;
constexpr qsizetype kTrackPiece_points = 64;

// The world pixel at the view's top-left corner.
QPointF topLeftWorld(const MapView& view) {
    const QPointF centre_px = TileMath::worldPixel(view.centre, view.zoom);
    return centre_px - QPointF(view.size_px.width() / 2.0, view.size_px.height() / 2.0);
}

void drawMissingTile(QPainter& painter, const QRectF& rect) {
    painter.fillRect(rect, MapRenderer::backgroundColour());
    // A grid of quarter tiles, so a map without pictures still shows movement and scale.
    painter.setPen(QPen(MapRenderer::gridColour(), 1));
    const double step_px = TileMath::kTileSize_px / 4.0;
    for (int i = 0; i < 4; ++i) {
        const double x = rect.left() + i * step_px + 0.5;
        const double y = rect.top() + i * step_px + 0.5;
        painter.drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
        painter.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    }
}

} // namespace

QImage MapRenderer::renderToImage(const MapView& view, const MapScene& scene, MapRenderResult* result) const {
    QImage image(view.size_px.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(backgroundColour());
    QPainter painter(&image);
    const MapRenderResult drawn = render(painter, view, scene);
    painter.end();
    if (result)
        *result = drawn;
    return image;
}

MapRenderResult MapRenderer::render(QPainter& painter, const MapView& view, const MapScene& scene) const {
    MapRenderResult result;
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), view.size_px));
    drawTiles(painter, view, result);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const MapCircle& circle : scene.circles)
        drawCircle(painter, view, circle);
    // The highlighted track last, so no other track hides any of it.
    const std::optional<int> highlighted = validHighlight(scene);
    for (size_t index = 0; index < scene.tracks.size(); ++index) {
        if (highlighted != int(index))
            drawTrack(painter, view, scene.tracks[index], TrackEmphasis::Normal);
    }
    if (highlighted)
        drawTrack(painter, view, scene.tracks[size_t(*highlighted)], TrackEmphasis::Highlighted);
    for (const MapSymbol& symbol : scene.symbols)
        SymbolShapes::draw(painter, symbol.shape, symbol.colour, screenPoint(view, symbol.position),
                           kSymbolSize_px);
    // Over the tracks, so none of them hides a word of it; the car alone goes over it, as
    // on a small map the notice may lie where the car is.
    if (result.tiles_drawn == 0)
        drawNotice(painter, view, scene, result);
    if (scene.marker)
        drawMarker(painter, view, *scene.marker);
    if (result.tiles_drawn > 0)
        drawAttribution(painter, view);
    painter.restore();
    return result;
}

void MapRenderer::drawTiles(QPainter& painter, const MapView& view, MapRenderResult& result) const {
    const int zoom = TileMath::clampZoom(view.zoom);
    const int tiles_per_side = TileMath::tilesPerSide(zoom);
    const QPointF top_left = topLeftWorld({view.centre, zoom, view.size_px});
    const double tile_px = TileMath::kTileSize_px;
    const qint64 first_column = qint64(std::floor(top_left.x() / tile_px));
    const qint64 last_column = qint64(std::floor((top_left.x() + view.size_px.width() - 1) / tile_px));
    const qint64 first_row = qint64(std::floor(top_left.y() / tile_px));
    const qint64 last_row = qint64(std::floor((top_left.y() + view.size_px.height() - 1) / tile_px));
    for (qint64 row = first_row; row <= last_row; ++row) {
        for (qint64 column = first_column; column <= last_column; ++column) {
            const QRectF rect(column * tile_px - top_left.x(), row * tile_px - top_left.y(), tile_px,
                              tile_px);
            // Beyond the poles the map has no tiles: the plain background.
            if (row < 0 || row >= tiles_per_side) {
                painter.fillRect(rect, backgroundColour());
                continue;
            }
            const TileKey key{zoom, TileMath::wrapTileX(column, zoom), int(row)};
            const std::optional<QImage> image = source_ ? source_->tile(key) : std::nullopt;
            if (image && !image->isNull()) {
                painter.drawImage(rect, *image);
                ++result.tiles_drawn;
            } else {
                drawMissingTile(painter, rect);
                ++result.tiles_missing;
                if (source_)
                    source_->request(key);
            }
        }
    }
}

QPointF MapRenderer::screenPoint(const MapView& view, GeoPoint point) {
    const QPointF centre_px = TileMath::worldPixel(view.centre, view.zoom);
    QPointF world_px = TileMath::worldPixel(point, view.zoom);
    const double size_px = TileMath::worldSize_px(view.zoom);
    world_px.rx() += size_px * std::round((centre_px.x() - world_px.x()) / size_px);
    return world_px - centre_px + QPointF(view.size_px.width() / 2.0, view.size_px.height() / 2.0);
}

GeoPoint MapRenderer::geoPointAt(const MapView& view, QPointF screen_px) {
    return TileMath::geoPoint(topLeftWorld(view) + screen_px, view.zoom);
}

QPolygonF MapRenderer::screenLine(const MapView& view, const MapTrack& track) {
    QPolygonF line;
    if (track.points.empty())
        return line;
    const double size_px = TileMath::worldSize_px(view.zoom);
    line.reserve(qsizetype(track.points.size()));
    double sum_x = 0;
    for (const GeoPoint& point : track.points) {
        QPointF world_px = TileMath::worldPixel(point, view.zoom);
        // A step across the antimeridian continues the line rather than crossing the world.
        if (!line.isEmpty())
            world_px.rx() += size_px * std::round((line.last().x() - world_px.x()) / size_px);
        line.append(world_px);
        sum_x += world_px.x();
    }
    // The copy of the whole line nearest the view's centre.
    const QPointF centre_px = TileMath::worldPixel(view.centre, view.zoom);
    const double shift_px = size_px * std::round((centre_px.x() - sum_x / double(line.size())) / size_px);
    const QPointF offset =
        QPointF(shift_px, 0) - centre_px + QPointF(view.size_px.width() / 2.0, view.size_px.height() / 2.0);
    line.translate(offset);
    return line;
}

double MapRenderer::circleRadius_px(const MapView& view, const MapCircle& circle) {
    // The sphere Web Mercator is drawn on; along a parallel the map stretches by 1 / cos.
    constexpr double kEarthRadiusM = 6378137.0;
    const double latitude_rad =
        TileMath::clampLatitude(circle.centre.latitude_deg) * std::numbers::pi / 180.0;
    const double metres_per_px =
        2 * std::numbers::pi * kEarthRadiusM * std::cos(latitude_rad) / TileMath::worldSize_px(view.zoom);
    return circle.radius_m / metres_per_px;
}

MapView MapRenderer::fitCircles(const std::vector<MapCircle>& circles, QSize size_px) {
    // Each circle's northernmost, southernmost, easternmost and westernmost points.
    constexpr double kMetresPerDegree = 111320.0;
    std::vector<GeoPoint> edges;
    for (const MapCircle& circle : circles) {
        const double latitude_step_deg = circle.radius_m / kMetresPerDegree;
        const double longitude_step_deg =
            latitude_step_deg /
            std::max(0.01, std::cos(circle.centre.latitude_deg * std::numbers::pi / 180.0));
        const GeoPoint& c = circle.centre;
        edges.push_back({TileMath::clampLatitude(c.latitude_deg + latitude_step_deg), c.longitude_deg});
        edges.push_back({TileMath::clampLatitude(c.latitude_deg - latitude_step_deg), c.longitude_deg});
        edges.push_back({c.latitude_deg, TileMath::wrapLongitude(c.longitude_deg + longitude_step_deg)});
        edges.push_back({c.latitude_deg, TileMath::wrapLongitude(c.longitude_deg - longitude_step_deg)});
    }
    return fitTrack(edges, size_px);
}

void MapRenderer::drawCircle(QPainter& painter, const MapView& view, const MapCircle& circle) const {
    const QPointF centre = screenPoint(view, circle.centre);
    // Seen from far off a circle is still a ring the user can find.
    const double radius_px = std::max(4.0, circleRadius_px(view, circle));
    QColor fill = circle.colour;
    fill.setAlpha(50);
    painter.setPen(QPen(circle.colour, 2));
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius_px, radius_px);
    painter.setBrush(circle.colour);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawEllipse(centre, 3.5, 3.5);
    if (circle.name.isEmpty())
        return;
    // The name under the centre, on a light band so it reads over any tile.
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QString text = metrics.elidedText(circle.name.simplified(), Qt::ElideRight, 240);
    const double width_px = metrics.horizontalAdvance(text) + 8;
    const QRectF band(centre.x() - width_px / 2, centre.y() + 7, width_px, metrics.height() + 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 210));
    painter.drawRoundedRect(band, 3, 3);
    painter.setPen(circle.colour.darker(130));
    painter.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, text);
}

std::optional<int> MapRenderer::validHighlight(const MapScene& scene) {
    if (!scene.highlighted_track || *scene.highlighted_track < 0 ||
        size_t(*scene.highlighted_track) >= scene.tracks.size())
        return std::nullopt;
    return scene.highlighted_track;
}

void MapRenderer::drawTrack(QPainter& painter, const MapView& view, const MapTrack& track,
                            TrackEmphasis emphasis) const {
    const QPolygonF line = screenLine(view, track);
    if (line.isEmpty())
        return;
    const bool highlighted = emphasis == TrackEmphasis::Highlighted;
    const double width_px = highlighted ? highlightedWidth_px(track) : track.width_px;
    // A highlighted line has an opaque edge: it reads clearly over a track beneath it.
    const QColor edge_colour(255, 255, 255, highlighted ? 255 : 200);
    if (line.size() == 1) {
        if (highlighted) {
            painter.setPen(QPen(edge_colour, 2));
        } else {
            painter.setPen(Qt::NoPen);
        }
        painter.setBrush(track.colour);
        painter.drawEllipse(line.first(), width_px, width_px);
        return;
    }
    // Points closer than a pixel to the last one drawn add nothing at this zoom: an hour of
    // fixes seen from far off is a few hundred pixels long.
    QPolygonF visible;
    visible.reserve(line.size());
    for (const QPointF& point : std::as_const(line)) {
        if (!visible.isEmpty() && point != line.last()) {
            const QPointF step = point - visible.last();
            if (std::abs(step.x()) + std::abs(step.y()) < kTrackStep_px)
                continue;
        }
        visible.append(point);
    }
    // The stroker's cost grows faster than the length of one path that crosses itself, so
    // the line goes in short pieces that share their end points (their round caps join
    // them seamlessly). A light edge keeps the line readable over dark and busy tiles.
    const QPen edge(edge_colour, width_px + 3, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
    const QPen pen(track.colour, width_px, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
    const QRectF viewport = QRectF(QPointF(0, 0), QSizeF(view.size_px)).adjusted(-20, -20, 20, 20);
    painter.setBrush(Qt::NoBrush);
    for (const QPen& stroke : {edge, pen}) {
        painter.setPen(stroke);
        for (qsizetype first = 0; first + 1 < visible.size(); first += kTrackPiece_points) {
            const qsizetype count = std::min<qsizetype>(kTrackPiece_points + 1, visible.size() - first);
            const QPolygonF piece = visible.mid(first, count);
            // Pieces wholly off the picture are not stroked at all.
            // (A straight piece has an empty bounding box: widened by the pen first.)
            const double reach_px = width_px + 3;
            if (!piece.boundingRect().adjusted(-reach_px, -reach_px, reach_px, reach_px).intersects(viewport))
                continue;
            painter.drawPolyline(piece);
        }
    }
}

void MapRenderer::drawMarker(QPainter& painter, const MapView& view, const MapMarker& marker) const {
    const QPointF centre = screenPoint(view, marker.position);
    constexpr double kRadius_px = 7;
    if (marker.course_deg && std::isfinite(*marker.course_deg)) {
        painter.save();
        painter.translate(centre);
        painter.rotate(*marker.course_deg); // 0 is up (north), clockwise as on a compass
        const QPolygonF arrow{QPointF(0, -kRadius_px - 15), QPointF(8, -kRadius_px + 3),
                              QPointF(-8, -kRadius_px + 3)};
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(marker.colour);
        painter.drawPolygon(arrow);
        painter.restore();
    }
    painter.setPen(QPen(Qt::white, 2.5));
    painter.setBrush(marker.colour);
    painter.drawEllipse(centre, kRadius_px, kRadius_px);
}

void MapRenderer::drawAttribution(QPainter& painter, const MapView& view) const {
    const QString text = source_ ? source_->attribution() : QString();
    if (text.isEmpty())
        return;
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double padding_px = 3;
    const double width_px = metrics.horizontalAdvance(text) + 2 * padding_px;
    const double height_px = metrics.height() + 2 * padding_px;
    const QRectF box(view.size_px.width() - width_px, view.size_px.height() - height_px, width_px, height_px);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawRect(box);
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(box, Qt::AlignCenter, text);
}

void MapRenderer::drawNotice(QPainter& painter, const MapView& view, const MapScene& scene,
                             MapRenderResult& result) const {
    const QString text = unavailableNotice(scene);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double padding_px = 8;
    // A narrow map wraps the words rather than cutting them.
    const double room_px = std::max(1.0, view.size_px.width() - 2 * padding_px - 16);
    const QRectF text_rect = metrics.boundingRect(QRectF(0, 0, room_px, view.size_px.height()),
                                                  Qt::TextWordWrap | Qt::AlignCenter, text);
    const QRectF box((view.size_px.width() - text_rect.width()) / 2 - padding_px, 8,
                     text_rect.width() + 2 * padding_px, text_rect.height() + 2 * padding_px);
    painter.setPen(QPen(QColor(0xb0, 0xb4, 0xae), 1));
    // Opaque: a track behind it would show through the words.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(box, Qt::TextWordWrap | Qt::AlignCenter, text);
    result.notice = MapNotice::TilesUnavailable;
    result.notice_rect = box;
}

MapView MapRenderer::fitTrack(const std::vector<GeoPoint>& track, QSize size_px) {
    const std::optional<GeoBounds> bounds = TileMath::boundsOf(track);
    if (!bounds)
        return {{0, 0}, TileMath::kMinZoom, size_px};
    const int zoom = std::min(kMaxFitZoom, TileMath::zoomToFit(*bounds, size_px, kFitMargin_px));
    // Halfway in pixels, not in degrees: Mercator stretches the north of a box.
    const double north_y = TileMath::worldPixel({bounds->north_deg, 0}, zoom).y();
    const double south_y = TileMath::worldPixel({bounds->south_deg, 0}, zoom).y();
    const double latitude_deg = TileMath::geoPoint({0, (north_y + south_y) / 2}, zoom).latitude_deg;
    return {{latitude_deg, bounds->centre().longitude_deg}, zoom, size_px};
}

MapView MapRenderer::fitTracks(const std::vector<MapTrack>& tracks, QSize size_px) {
    std::vector<GeoPoint> all;
    for (const MapTrack& track : tracks)
        all.insert(all.end(), track.points.begin(), track.points.end());
    return fitTrack(all, size_px);
}

} // namespace trevano
