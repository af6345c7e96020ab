#pragma once

#include "core/library/SearchPlace.h"
#include "render/map/MapRenderer.h"
#include "render/map/MapScene.h"
#include "render/map/MapView.h"
#include "render/map/TileSource.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QToolButton;

namespace trevano {

// The map of a recording: tiles from a TileSource, the recording's tracks and the car over
// them, all drawn by MapRenderer. The user pans by dragging with the left button and zooms
// with the wheel (about the pointer) or the +/- buttons. In follow mode every new position
// of the car recentres the map; panning by hand ends follow mode, so the user can look
// around while the recording plays. Resting the pointer on a track shows its name; clicking
// it says which track it was, clicking elsewhere which place of the map it was. One track may be highlighted
// (drawn wider, over the others): by a call, or, where hover highlighting is on, by pointing at it.
class MapWidget : public QWidget {
    Q_OBJECT

public:
    enum class HoverHighlight { Off, On };
    // What a drag with the left button does: pan the map, or draw a rectangle whose
    // area is then given by areaSelected (the map stays where it is).
    enum class DragMode { Pan, SelectArea };

    // How far from a track's line, beyond its half width, the pointer still picks it.
    static constexpr double kHitTolerance_px = 5;
    // A press that moves less than this before release is a click, not a drag.
    static constexpr int kClickSlop_px = 4;
    // One notch of an ordinary mouse wheel.
    static constexpr int kWheelNotch = 120;

    explicit MapWidget(QWidget* parent = nullptr);
    ~MapWidget() override;

    // Not owned; may be null (the tracks are drawn on the plain background). A tile that
    // arrives later redraws the map.
    void setTileSource(TileSource* source);
    TileSource* tileSource() const { return source_; }

    void setTracks(std::vector<MapTrack> tracks);
    const std::vector<MapTrack>& tracks() const { return scene_.tracks; }
    // Small symbols over the tracks (the driving events); resting the pointer on one shows
    // its name, clicking it says which it was (symbolClicked), before any track under it.
    void setSymbols(std::vector<MapSymbol> symbols);
    const std::vector<MapSymbol>& symbols() const { return scene_.symbols; }
    // The symbol drawn under the point (the topmost: the last of them); nothing when none is.
    std::optional<int> symbolAt(QPoint point_px) const;
    // Where a symbol is drawn in the widget, for hit tests and tests.
    QPointF symbolCentre(int symbol_index) const;
    // Circles on the ground under the tracks (named places).
    void setCircles(std::vector<MapCircle> circles);
    const std::vector<MapCircle>& circles() const { return scene_.circles; }
    // The car's position and course; nothing hides it.
    void setMarker(std::optional<MapMarker> marker);
    const std::optional<MapMarker>& marker() const { return scene_.marker; }

    // Shows every track whole. Until the user moves the map, a change of the widget's size
    // fits them again (a recording is often opened before its window has its final size).
    void fitTracks();
    // Shows the one track whole (the same refit on resize); nothing happens for an index
    // that names no track or a track without places.
    void fitTrack(int track_index);

    // The highlighted track; an index that names no track highlights nothing. A new set
    // of tracks starts with none highlighted.
    void setHighlightedTrack(std::optional<int> track_index);
    std::optional<int> highlightedTrack() const { return scene_.highlighted_track; }
    // On: the track under the pointer is highlighted while the pointer rests on it.
    void setHoverHighlight(HoverHighlight hover);
    HoverHighlight hoverHighlight() const { return hover_highlight_; }

    void setDragMode(DragMode mode);
    DragMode dragMode() const { return drag_mode_; }
    // The rectangle drawn over the map (the last area selected, or one set by a call);
    // none hides it.
    void setSelectedArea(std::optional<GeoBox> area);
    const std::optional<GeoBox>& selectedArea() const { return selected_area_; }
    // The area between two points of the widget (any two opposite corners).
    GeoBox areaBetween(QPoint corner1_px, QPoint corner2_px) const;

    void setFollowMarker(bool follows);
    bool followsMarker() const { return follows_marker_; }

    // What is drawn: centre, zoom (TileMath::kMinZoom..kMaxZoom) and the widget's size
    // (also while hidden, when a resize has not reached resizeEvent yet).
    MapView view() const { return {view_.centre, view_.zoom, size()}; }
    void setCentre(GeoPoint centre);
    void setZoom(int zoom);

    // The track whose line passes within a few pixels of the point (the topmost when lines
    // cross: the highlighted one, else the last drawn); nothing when none does.
    std::optional<int> trackAt(QPoint point_px) const;
    // The tooltip for a track: its name shown literally, whatever characters it holds.
    QString toolTipTextFor(int track_index) const;

    // The same drawing at any size, without a window (for saving or printing the map).
    QImage renderToImage(QSize size_px) const;

signals:
    void followChanged(bool follows);
    void trackClicked(int track_index);
    void symbolClicked(int symbol_index);
    // A click on the map where no symbol or track is: the place under the pointer. It works
    // without tiles too (the plain background is the same map).
    void placeClicked(trevano::GeoPoint place);
    void highlightedTrackChanged(std::optional<int> track_index);
    // Centre or zoom changed, by the user or by a call.
    void viewChanged();
    // The user drew a rectangle (DragMode::SelectArea); it stays drawn as selectedArea().
    void areaSelected(const trevano::GeoBox& area);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class DragState { None, Pressed, Dragging };
    enum class FitState { Kept, RefitOnResize };

    // Zooms by steps keeping the place under anchor_px where it is.
    void zoomAbout(int steps, QPointF anchor_px);
    // What a refit on resize shows again: every track or one of them.
    void refit();
    bool passesNear(int track_index, QPointF point) const;
    void userMovedMap();
    // A press, move or release while drawing an area.
    bool dragArea(QMouseEvent* event);
    void centreOnMarker();
    // The place under a point of the widget, its longitude in [-180, 180).
    GeoPoint clickedPlace(QPointF point_px) const;
    void placeButtons();
    void updateButtons();

    QPointer<TileSource> source_;
    MapRenderer renderer_;
    MapView view_; // its size_px is unused: view() takes the widget's
    MapScene scene_;
    bool follows_marker_ = false;
    FitState fit_state_ = FitState::Kept;
    std::optional<int> fitted_track_; // nothing: every track
    HoverHighlight hover_highlight_ = HoverHighlight::Off;
    DragMode drag_mode_ = DragMode::Pan;
    std::optional<GeoBox> selected_area_;
    std::optional<QRect> dragged_rect_px_; // while a rectangle is being drawn
    DragState drag_state_ = DragState::None;
    QPoint press_px_;
    QPoint last_drag_px_;
    int wheel_remainder_ = 0;
    QToolButton* zoom_in_ = nullptr;
    QToolButton* zoom_out_ = nullptr;
};

} // namespace trevano
