#pragma once

#include "render/map/MapScene.h"
#include "render/map/MapView.h"
#include "render/map/TileKey.h"

#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace trevano {

class TileSource;

// Whether the map said it drew no tiles.
enum class MapNotice { None, TilesUnavailable };

// What one drawing did, for the caller and for tests.
struct MapRenderResult {
    int tiles_drawn = 0;
    int tiles_missing = 0; // drawn as the plain background and asked of the source
    MapNotice notice = MapNotice::None;
    QRectF notice_rect; // where the notice went, in the picture's pixels
};

// How a map widget uses it: it owns one TileSource (NetworkTileSource over a
// TileDiskCache(TileDiskCache::defaultFolder(url)), or MbTilesTileSource::open(path)), a
// MapRenderer over it, its MapView (centre, zoom, its own size) and its MapScene (the
// recording's valid fixes as a MapTrack, the car as a MapMarker at the played fix). In
// paintEvent it calls render(painter, view, scene); on TileSource::tileArrived it calls
// update(); a drag moves view.centre to geoPointAt(view, centre_px - drag_px); the wheel
// changes view.zoom about the pointer; a new recording sets view = fitTrack(points, size).
//
// Draws a map view on any QPainter (a widget, a picture file, a printer): tiles from a
// TileSource, tracks and the car marker over them, the tiles' credit at the bottom right.
// A tile the source does not have is a light background with a grid and is asked for
// (request()); when no tile at all could be had, a notice says so and the tracks are drawn
// all the same, so the map is never an empty dark area. Needs no window.
class MapRenderer {
public:
    static constexpr int kFitMargin_px = 24;
    // Fitting a short track (or a parked car) stops at street level.
    static constexpr int kMaxFitZoom = 17;
    // How much wider than its own width a highlighted track is drawn.
    static constexpr double kHighlightExtraWidth_px = 4;
    // The width and height of a MapSymbol.
    static constexpr double kSymbolSize_px = 12;

    static double highlightedWidth_px(const MapTrack& track) {
        return track.width_px + kHighlightExtraWidth_px;
    }
    // The scene's highlighted track, when its index names one of the tracks.
    static std::optional<int> validHighlight(const MapScene& scene);

    // What the map says when it has no tile: with tracks, that they are shown all the same.
    static QString unavailableNotice(const MapScene& scene) {
        return scene.tracks.empty() ? QStringLiteral("Map tiles unavailable")
                                    : QStringLiteral("Map tiles unavailable — showing the track only");
    }
    static QColor backgroundColour() { return QColor(0xee, 0xef, 0xea); }
    static QColor gridColour() { return QColor(0xd6, 0xd8, 0xd2); }

    // source may be null: the tracks are drawn on the plain background.
    explicit MapRenderer(TileSource* source = nullptr)
        : source_(source) {}
    void setTileSource(TileSource* source) { source_ = source; }
    TileSource* tileSource() const { return source_; }

    MapRenderResult render(QPainter& painter, const MapView& view, const MapScene& scene) const;
    QImage renderToImage(const MapView& view, const MapScene& scene, MapRenderResult* result = nullptr) const;

    // The view of the given size that shows every place of the tracks (across the
    // antimeridian too), with kFitMargin_px free at the edges.
    static MapView fitTrack(const std::vector<GeoPoint>& track, QSize size_px);
    static MapView fitTracks(const std::vector<MapTrack>& tracks, QSize size_px);

    // Where a place is drawn in the view's picture (the copy of it nearest the centre).
    static QPointF screenPoint(const MapView& view, GeoPoint point);
    // The track's places as drawn in the view's picture: one unbroken line across the
    // antimeridian, the copy of it nearest the centre (for drawing and for hit tests).
    static QPolygonF screenLine(const MapView& view, const MapTrack& track);
    // The place under a pixel of the view's picture (for dragging and clicking).
    static GeoPoint geoPointAt(const MapView& view, QPointF screen_px);
    // How many of the view's pixels a circle's radius is: Web Mercator keeps a small
    // circle round, scaled by 1 / cos(latitude).
    static double circleRadius_px(const MapView& view, const MapCircle& circle);
    // The view of the given size that shows the circles whole.
    static MapView fitCircles(const std::vector<MapCircle>& circles, QSize size_px);

private:
    enum class TrackEmphasis { Normal, Highlighted };

    void drawTiles(QPainter& painter, const MapView& view, MapRenderResult& result) const;
    void drawTrack(QPainter& painter, const MapView& view, const MapTrack& track,
                   TrackEmphasis emphasis) const;
    void drawCircle(QPainter& painter, const MapView& view, const MapCircle& circle) const;
    void drawMarker(QPainter& painter, const MapView& view, const MapMarker& marker) const;
    void drawAttribution(QPainter& painter, const MapView& view) const;
    void drawNotice(QPainter& painter, const MapView& view, const MapScene& scene,
                    MapRenderResult& result) const;

    TileSource* source_ = nullptr;
};

} // namespace trevano
