#pragma once

#include "render/map/GeoPoint.h"
#include "render/map/MapRenderer.h"
#include "render/map/MapView.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace trevano {

class TileSource;

// The overlay's small map: the clip's track fitted into a square, on the map's tiles or
// the renderer's plain background, with the car on top. The tiles and the track are drawn
// once per size into a picture that is kept; a frame only adds the car.
class ClipOverlayMap {
public:
    // A map smaller than this is drawn at this size and scaled down, so a small picture's
    // map keeps the fitting margins in proportion and still shows streets.
    static constexpr int kMinRenderSide_px = 200;
    static QColor frameColour() { return QColor(0x22, 0x29, 0x31); }

    // map_tiles: the map's disk cache folder, or an MBTiles file (".mbtiles"); empty, absent
    // or unreadable: the plain background.
    ClipOverlayMap(std::vector<GeoPoint> track, const QString& map_tiles);
    ~ClipOverlayMap();
    ClipOverlayMap(const ClipOverlayMap&) = delete;
    ClipOverlayMap& operator=(const ClipOverlayMap&) = delete;

    // Whether there is anything to show: at least one valid place.
    bool hasTrack() const { return !m_track.empty(); }
    // Why the tiles named could not be used; empty when they could (or none were named).
    QString tilesProblem() const { return m_tiles_problem; }

    void paint(QPainter& painter, const QRect& target, std::optional<GeoPoint> car,
               std::optional<double> course_deg);

    // Where the car is drawn in a map painted into target (for tests and the marker).
    QPointF carPoint(const QRect& target, GeoPoint car);

private:
    void prepare(int side_px);

    std::vector<GeoPoint> m_track;
    std::unique_ptr<TileSource> m_source;
    QString m_tiles_problem;
    MapRenderer m_renderer;
    MapView m_view;      // at the size drawn (at least kMinRenderSide_px)
    int m_side_px = 0;   // the size the kept picture is for
    QImage m_background; // tiles, track and frame at m_side_px
};

} // namespace trevano
