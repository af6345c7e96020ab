/*
 * Draws the clip's track as a small framed square map, with the car's place and heading on top.
 * The constructor opens the named tiles, a folder or an MBTiles file, and hands them to the
 * renderer. prepare() renders tiles and track once per side length, at no less than
 * kMinRenderSide_px, then scales down and clips into a rounded frame; it keeps the result with the
 * view it used. paint() and carPoint() both call prepare() first, so m_view and m_background
 * always match the size being drawn.
 */
#include "export/ClipOverlayMap.h"

#include "export/TileFolderSource.h"
#include "render/map/MapScene.h"
#include "render/map/MbTilesTileSource.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {

// The map widget's track colour and the car's, so the clip looks like the viewer.
const QColor kTrackColour(0x1f, 0x6f, 0xd1);
const QColor kCarColour(0xd9, 0x30, 0x25);

// Empty name: no tiles, and problem stays as it was. A name ending in ".mbtiles" that is not a
// folder is opened as MBTiles, and problem takes the opener's error. Any folder, whatever its
// name, is read as a tile folder. Anything else sets problem and returns null.
std::unique_ptr<TileSource> openTiles(const QString& map_tiles, QString& problem) {
    if (map_tiles.isEmpty())
        return nullptr;
    const QFileInfo info(map_tiles);
    if (map_tiles.endsWith(QLatin1String(".mbtiles"), Qt::CaseInsensitive) && !info.isDir()) {
        MbTilesTileSource::OpenResult opened = MbTilesTileSource::open(map_tiles);
        problem = opened.error;
        return std::move(opened.source);
    }
    if (info.isDir())
        return std::make_unique<TileFolderSource>(map_tiles);
    problem = QStringLiteral("%1: no such folder or MBTiles file").arg(map_tiles);
    return nullptr;
}

} // namespace

ClipOverlayMap::ClipOverlayMap(std::vector<GeoPoint> track, const QString& map_tiles)
    : m_track(std::move(track)) {
    m_source = openTiles(map_tiles, m_tiles_problem);
    // The renderer gets a raw pointer. m_source is declared before m_renderer, so the renderer is
    // destroyed first and never outlives the source.
    m_renderer.setTileSource(m_source.get());
}

// Defined here, where TileSource is a complete type, as the unique_ptr's deleter needs.
ClipOverlayMap::~ClipOverlayMap() = default;

void ClipOverlayMap::prepare(int side_px) {
    // m_side_px starts at 0 and m_background starts null, so the first call always renders.
    if (side_px == m_side_px && !m_background.isNull())
        return;
    m_side_px = side_px;
    // For a side of 120, this renders at 200 and scales by 0.6. m_view keeps the 200 size, which
    // is why carPoint rescales.
    const int render_side_px = std::max(side_px, kMinRenderSide_px);
    m_view = MapRenderer::fitTrack(m_track, QSize(render_side_px, render_side_px));

    MapScene scene;
    MapTrack track;
    track.points = m_track;
    track.colour = kTrackColour;
    // 3.33 px at a render side of 200, 10 px at 600.
    track.width_px = std::max(3.0, render_side_px / 60.0);
    scene.tracks.push_back(track);

    MapRenderResult result;
    QImage map = m_renderer.renderToImage(m_view, scene, &result);
    if (result.tiles_drawn == 0) {
        // No tile at hand: the plain background and the track, without the renderer's
        // notice, which would be burnt into every picture of the clip.
        map.fill(MapRenderer::backgroundColour());
        QPainter painter(&map);
        painter.setPen(QPen(MapRenderer::gridColour(), 1));
        // At 200 px, the step is 33, giving lines at 33, 66 … 198.
        const int step_px = std::max(8, render_side_px / 6);
        for (int at = step_px; at < render_side_px; at += step_px) {
            painter.drawLine(at, 0, at, render_side_px);
            painter.drawLine(0, at, render_side_px, at);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kTrackColour, track.width_px, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPolygonF line = MapRenderer::screenLine(m_view, track);
        // A one-fix track is shown as a single round-capped dot.
        if (line.size() == 1)
            painter.drawPoint(line.front());
        else
            painter.drawPolyline(line);
    }
    if (render_side_px != side_px)
        map = map.scaled(side_px, side_px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // The frame is drawn into the kept picture too: a frame costs only one image drawing.
    m_background = QImage(side_px, side_px, QImage::Format_ARGB32_Premultiplied);
    m_background.fill(Qt::transparent);
    QPainter painter(&m_background);
    painter.setRenderHint(QPainter::Antialiasing);
    // At a side of 120, the frame is 1.5 px wide and the corner radius is 4 px.
    const double frame_px = std::max(1.0, side_px / 80.0);
    const double radius_px = std::max(2.0, side_px / 30.0);
    QPainterPath outline;
    // The outline is inset by half the frame width, so the stroke centred on it stays inside the
    // picture.
    outline.addRoundedRect(
        QRectF(0, 0, side_px, side_px).adjusted(frame_px / 2, frame_px / 2, -frame_px / 2, -frame_px / 2),
        radius_px, radius_px);
    painter.setClipPath(outline);
    painter.drawImage(0, 0, map);
    // Clipping is turned off before the stroke, so the frame is not cut in half by its own clip
    // path.
    painter.setClipping(false);
    painter.setPen(QPen(frameColour(), frame_px));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

QPointF ClipOverlayMap::carPoint(const QRect& target, GeoPoint car) {
    // This may re-render if target's width differs from the kept size.
    prepare(target.width());
    // For a 120 px target on a 200 px view, a screen point of (100, 50) becomes (60, 30) past
    // target's top left.
    const double scale = double(m_side_px) / m_view.size_px.width();
    return QPointF(target.topLeft()) + MapRenderer::screenPoint(m_view, car) * scale;
}

void ClipOverlayMap::paint(QPainter& painter, const QRect& target, std::optional<GeoPoint> car,
                           std::optional<double> course_deg) {
    if (!hasTrack() || target.width() <= 0 || target.height() <= 0)
        return;
    // A square: the narrower side of target.
    const int side_px = std::min(target.width(), target.height());
    // The square is anchored at target's top left, so a wide target leaves its right part unused.
    const QRect square(target.topLeft(), QSize(side_px, side_px));
    prepare(side_px);
    painter.drawImage(square.topLeft(), m_background);
    if (!car)
        return;

    const QPointF centre = carPoint(square, *car);
    // A car outside the fitted view gets no marker, rather than one drawn on the frame.
    if (!QRectF(square).contains(centre))
        return;
    painter.save();
    painter.setClipRect(square);
    painter.setRenderHint(QPainter::Antialiasing);
    // At a side of 200, the dot's radius is 8; it is never below 3.5.
    const double radius_px = std::max(3.5, side_px * 0.04);
    if (course_deg) {
        painter.save();
        painter.translate(centre);
        painter.rotate(*course_deg); // 0 is north, clockwise as on a compass
        const double length_px = radius_px * 2.2;
        // Before rotation, the tip points up, which is north on screen. With a radius of 8, the
        // tip is at (0, −25.6) and the base at (±8.8, −4.8). The arrow is drawn before the dot, so
        // the dot covers the arrow's root.
        const QPolygonF arrow{QPointF(0, -radius_px - length_px), QPointF(radius_px * 1.1, -radius_px * 0.6),
                              QPointF(-radius_px * 1.1, -radius_px * 0.6)};
        painter.setPen(QPen(Qt::white, std::max(1.0, radius_px * 0.2)));
        painter.setBrush(kCarColour);
        painter.drawPolygon(arrow);
        // This undoes the translation and rotation before the dot, which is placed at the
        // unrotated centre.
        painter.restore();
    }
    painter.setPen(QPen(Qt::white, std::max(1.0, radius_px * 0.35)));
    painter.setBrush(kCarColour);
    painter.drawEllipse(centre, radius_px, radius_px);
    painter.restore();
}

} // namespace trevano
