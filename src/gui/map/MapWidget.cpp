#include "gui/map/MapWidget.h"

#include "render/map/TileMath.h"
#include "render/map/TileSource.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {

constexpr int kButtonSize_px = 28;
constexpr int kButtonMargin_px = 8;

double distanceToSegment(QPointF point, QPointF from, QPointF to) {
    const QPointF along = to - from;
    const double length_sq = QPointF::dotProduct(along, along);
    double t = 0;
    if (length_sq > 0)
        t = std::clamp(QPointF::dotProduct(point - from, along) / length_sq, 0.0, 1.0);
    const QPointF nearest = from + t * along;
    return std::hypot(point.x() - nearest.x(), point.y() - nearest.y());
}

QPointF halfSize(const MapView& view) {
    return QPointF(view.size_px.width() / 2.0, view.size_px.height() / 2.0);
}

} // namespace

MapWidget::MapWidget(QWidget* parent)
    : QWidget(parent) {
    view_.centre = {0, 0};
    view_.zoom = TileMath::kMinZoom;
    setMouseTracking(true); // the pointer changes over a track
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(120, 100);
    // The map's own buttons look the same in every window, whatever the window's skin
    // does to buttons: light, framed squares that stand out on tiles and plain ground.
    setStyleSheet(QStringLiteral(
        "QToolButton { background: #ffffff; color: #222222; border: 1px solid #9a9a9a; border-radius: 3px;"
        " font-size: 16px; font-weight: bold; }"
        "QToolButton:hover { background: #f0f0f0; }"
        "QToolButton:checked { background: #d6e6fb; border-color: #1f6fd1; }"
        "QToolButton:disabled { color: #b0b0b0; }"));

    zoom_in_ = new QToolButton(this);
    zoom_in_->setObjectName(QStringLiteral("btnZoomIn"));
    zoom_in_->setText(QStringLiteral("+"));
    zoom_in_->setToolTip(tr("Zoom in"));
    zoom_out_ = new QToolButton(this);
    zoom_out_->setObjectName(QStringLiteral("btnZoomOut"));
    zoom_out_->setText(QStringLiteral("\u2212"));
    zoom_out_->setToolTip(tr("Zoom out"));
    for (QToolButton* button : {zoom_in_, zoom_out_}) {
        button->setFixedSize(kButtonSize_px, kButtonSize_px);
        button->setCursor(Qt::ArrowCursor);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(zoom_in_, &QToolButton::clicked, this, [this] {
        zoomAbout(+1, halfSize(view()));
        fit_state_ = FitState::Kept;
    });
    connect(zoom_out_, &QToolButton::clicked, this, [this] {
        zoomAbout(-1, halfSize(view()));
        fit_state_ = FitState::Kept;
    });
    placeButtons();
    updateButtons();
}

MapWidget::~MapWidget() = default;

void MapWidget::setTileSource(TileSource* source) {
    if (source_ == source)
        return;
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    renderer_.setTileSource(source);
    if (source) {
        connect(source, &TileSource::tileArrived, this, [this] { update(); });
        // The renderer holds the source by plain pointer: it must not outlive it.
        connect(source, &QObject::destroyed, this, [this] {
            renderer_.setTileSource(nullptr);
            update();
        });
    }
    update();
}

void MapWidget::setTracks(std::vector<MapTrack> tracks) {
    scene_.tracks = std::move(tracks);
    fitted_track_.reset();
    update();
    // The old index would name another track of the new set.
    setHighlightedTrack(std::nullopt);
}

void MapWidget::setCircles(std::vector<MapCircle> circles) {
    scene_.circles = std::move(circles);
    update();
}

void MapWidget::setSymbols(std::vector<MapSymbol> symbols) {
    scene_.symbols = std::move(symbols);
    update();
}

QPointF MapWidget::symbolCentre(int symbol_index) const {
    if (symbol_index < 0 || size_t(symbol_index) >= scene_.symbols.size())
        return {};
    return MapRenderer::screenPoint(view(), scene_.symbols[size_t(symbol_index)].position);
}

std::optional<int> MapWidget::symbolAt(QPoint point_px) const {
    // A little beyond the drawn outline, so a small symbol is easy to hit.
    const double reach_px = MapRenderer::kSymbolSize_px / 2 + 2;
    for (int index = int(scene_.symbols.size()) - 1; index >= 0; --index) {
        const QPointF offset = QPointF(point_px) - symbolCentre(index);
        if (std::abs(offset.x()) <= reach_px && std::abs(offset.y()) <= reach_px)
            return index;
    }
    return std::nullopt;
}

void MapWidget::setMarker(std::optional<MapMarker> marker) {
    scene_.marker = std::move(marker);
    if (follows_marker_)
        centreOnMarker();
    update();
}

void MapWidget::fitTracks() {
    const bool any_place = std::any_of(scene_.tracks.begin(), scene_.tracks.end(),
                                       [](const MapTrack& track) { return !track.points.empty(); });
    if (!any_place)
        return;
    const MapView fitted = MapRenderer::fitTracks(scene_.tracks, size());
    view_.centre = fitted.centre;
    view_.zoom = fitted.zoom;
    fitted_track_.reset();
    fit_state_ = FitState::RefitOnResize;
    updateButtons();
    update();
    emit viewChanged();
}

void MapWidget::fitTrack(int track_index) {
    if (track_index < 0 || size_t(track_index) >= scene_.tracks.size())
        return;
    const MapTrack& track = scene_.tracks[size_t(track_index)];
    if (track.points.empty())
        return;
    const MapView fitted = MapRenderer::fitTrack(track.points, size());
    view_.centre = fitted.centre;
    view_.zoom = fitted.zoom;
    fitted_track_ = track_index;
    fit_state_ = FitState::RefitOnResize;
    updateButtons();
    update();
    emit viewChanged();
}

void MapWidget::setHighlightedTrack(std::optional<int> track_index) {
    if (track_index && (*track_index < 0 || size_t(*track_index) >= scene_.tracks.size()))
        track_index.reset();
    if (track_index == scene_.highlighted_track)
        return;
    scene_.highlighted_track = track_index;
    update();
    emit highlightedTrackChanged(track_index);
}

void MapWidget::setHoverHighlight(HoverHighlight hover) {
    hover_highlight_ = hover;
}

void MapWidget::setFollowMarker(bool follows) {
    if (follows_marker_ == follows)
        return;
    follows_marker_ = follows;
    if (follows_marker_)
        centreOnMarker();
    emit followChanged(follows_marker_);
}

void MapWidget::setCentre(GeoPoint centre) {
    centre.latitude_deg = TileMath::clampLatitude(centre.latitude_deg);
    // Wrapped only when outside the world, so a place given is kept to the last digit.
    if (!(centre.longitude_deg >= -180 && centre.longitude_deg < 180))
        centre.longitude_deg = TileMath::wrapLongitude(centre.longitude_deg);
    if (centre == view_.centre)
        return;
    view_.centre = centre;
    update();
    emit viewChanged();
}

void MapWidget::setZoom(int zoom) {
    zoomAbout(TileMath::clampZoom(zoom) - view_.zoom, halfSize(view()));
}

std::optional<int> MapWidget::trackAt(QPoint point_px) const {
    // The pointer's pixel is hit at its middle.
    const QPointF point = QPointF(point_px) + QPointF(0.5, 0.5);
    // In drawing order from the top: the highlighted track, then the last drawn.
    const std::optional<int> highlighted = MapRenderer::validHighlight(scene_);
    if (highlighted && passesNear(*highlighted, point))
        return highlighted;
    for (int index = int(scene_.tracks.size()) - 1; index >= 0; --index) {
        if (index != highlighted && passesNear(index, point))
            return index;
    }
    return std::nullopt;
}

bool MapWidget::passesNear(int track_index, QPointF point) const {
    const MapTrack& track = scene_.tracks[size_t(track_index)];
    const QPolygonF line = MapRenderer::screenLine(view(), track);
    if (line.isEmpty())
        return false;
    const double width_px =
        scene_.highlighted_track == track_index ? MapRenderer::highlightedWidth_px(track) : track.width_px;
    // A lone place is drawn as a dot of radius width_px, a line with half its width.
    const double reach_px = (line.size() == 1 ? width_px : width_px / 2) + kHitTolerance_px;
    if (!line.boundingRect().adjusted(-reach_px, -reach_px, reach_px, reach_px).contains(point))
        return false;
    if (line.size() == 1)
        return distanceToSegment(point, line.first(), line.first()) <= reach_px;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (distanceToSegment(point, line[i], line[i + 1]) <= reach_px)
            return true;
    }
    return false;
}

QString MapWidget::toolTipTextFor(int track_index) const {
    if (track_index < 0 || size_t(track_index) >= scene_.tracks.size())
        return {};
    const QString& name = scene_.tracks[size_t(track_index)].name;
    if (name.isEmpty())
        return {};
    // QToolTip takes anything that looks like markup as rich text: a name from a file or
    // from the user is escaped so it shows as written and never loads or runs anything.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(name.toHtmlEscaped());
}

QImage MapWidget::renderToImage(QSize size_px) const {
    MapView view = this->view();
    view.size_px = size_px;
    return renderer_.renderToImage(view, scene_);
}

bool MapWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text;
        if (const std::optional<int> symbol = symbolAt(help->pos())) {
            // Escaped as a track's name is: the text may hold a place the user named.
            text = QStringLiteral("<p style='white-space:pre'>%1</p>")
                       .arg(scene_.symbols[size_t(*symbol)].name.toHtmlEscaped());
        } else {
            const std::optional<int> index = trackAt(help->pos());
            text = index ? toolTipTextFor(*index) : QString();
        }
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void MapWidget::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    renderer_.render(painter, view(), scene_);
    // The area: while it is drawn, the dragged rectangle; after, the selected box, which
    // keeps its place on the ground as the map moves.
    std::optional<QRectF> area_px;
    if (dragged_rect_px_) {
        area_px = QRectF(*dragged_rect_px_);
    } else if (selected_area_) {
        const MapView shown = view();
        const QPointF north_west =
            MapRenderer::screenPoint(shown, {selected_area_->north_deg, selected_area_->west_deg});
        QPointF south_east =
            MapRenderer::screenPoint(shown, {selected_area_->south_deg, selected_area_->east_deg});
        // A box across the 180th meridian reaches east of its west side.
        if (south_east.x() < north_west.x())
            south_east.rx() += TileMath::worldSize_px(shown.zoom);
        area_px = QRectF(north_west, south_east).normalized();
    }
    if (area_px) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(0x1a, 0x5f, 0xb4), 2, Qt::DashLine));
        painter.setBrush(QColor(0x1a, 0x5f, 0xb4, 40));
        painter.drawRect(*area_px);
    }
}

void MapWidget::setDragMode(DragMode mode) {
    drag_mode_ = mode;
    setCursor(mode == DragMode::SelectArea ? Qt::CrossCursor : Qt::OpenHandCursor);
}

void MapWidget::setSelectedArea(std::optional<GeoBox> area) {
    selected_area_ = area;
    update();
}

GeoBox MapWidget::areaBetween(QPoint corner1_px, QPoint corner2_px) const {
    const QRect rect = QRect(corner1_px, corner2_px).normalized();
    const MapView shown = view();
    const GeoPoint north_west = MapRenderer::geoPointAt(shown, QPointF(rect.topLeft()));
    const GeoPoint south_east = MapRenderer::geoPointAt(shown, QPointF(rect.bottomRight()));
    GeoBox box;
    box.north_deg = north_west.latitude_deg;
    box.west_deg = TileMath::wrapLongitude(north_west.longitude_deg);
    box.south_deg = south_east.latitude_deg;
    box.east_deg = TileMath::wrapLongitude(south_east.longitude_deg);
    // A rectangle as wide as the world (or wider) is the whole width.
    if (rect.width() >= TileMath::worldSize_px(shown.zoom)) {
        box.west_deg = -180;
        box.east_deg = 180;
    }
    return box;
}

void MapWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fit_state_ == FitState::RefitOnResize)
        refit();
    if (follows_marker_)
        centreOnMarker();
    placeButtons();
}

void MapWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    drag_state_ = DragState::Pressed;
    press_px_ = event->position().toPoint();
    last_drag_px_ = press_px_;
    event->accept();
}

bool MapWidget::dragArea(QMouseEvent* event) {
    const QPoint position_px = event->position().toPoint();
    if (event->type() == QEvent::MouseMove) {
        if (drag_state_ == DragState::Pressed && (position_px - press_px_).manhattanLength() < kClickSlop_px)
            return true;
        drag_state_ = DragState::Dragging;
        dragged_rect_px_ = QRect(press_px_, position_px).normalized();
        update();
        return true;
    }
    // Released: a rectangle too small to be one is a click, which selects nothing.
    const DragState state = drag_state_;
    drag_state_ = DragState::None;
    dragged_rect_px_.reset();
    if (state == DragState::Dragging) {
        selected_area_ = areaBetween(press_px_, position_px);
        update();
        emit areaSelected(*selected_area_);
    }
    return true;
}

void MapWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position_px = event->position().toPoint();
    if (drag_state_ == DragState::None || !(event->buttons() & Qt::LeftButton)) {
        const std::optional<int> hovered = trackAt(position_px);
        setCursor(drag_mode_ == DragMode::SelectArea ? Qt::CrossCursor
                  : hovered || symbolAt(position_px) ? Qt::PointingHandCursor
                                                     : Qt::OpenHandCursor);
        if (hover_highlight_ == HoverHighlight::On)
            setHighlightedTrack(hovered);
        return;
    }
    if (drag_mode_ == DragMode::SelectArea) {
        dragArea(event);
        return;
    }
    if (drag_state_ == DragState::Pressed) {
        if ((position_px - press_px_).manhattanLength() < kClickSlop_px)
            return;
        drag_state_ = DragState::Dragging;
        setCursor(Qt::ClosedHandCursor);
        userMovedMap();
    }
    // The place that was under the pointer stays under it.
    const QPoint drag_px = position_px - last_drag_px_;
    last_drag_px_ = position_px;
    view_.centre = MapRenderer::geoPointAt(view(), halfSize(view()) - QPointF(drag_px));
    update();
    emit viewChanged();
}

void MapWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || drag_state_ == DragState::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (drag_mode_ == DragMode::SelectArea) {
        dragArea(event);
        event->accept();
        return;
    }
    const DragState state = drag_state_;
    drag_state_ = DragState::None;
    setCursor(Qt::OpenHandCursor);
    if (state == DragState::Pressed) {
        if (const std::optional<int> symbol = symbolAt(event->position().toPoint()))
            emit symbolClicked(*symbol);
        else if (const std::optional<int> index = trackAt(event->position().toPoint()))
            emit trackClicked(*index);
        else
            emit placeClicked(clickedPlace(event->position()));
    }
    event->accept();
}

GeoPoint MapWidget::clickedPlace(QPointF point_px) const {
    GeoPoint place = MapRenderer::geoPointAt(view(), point_px);
    place.longitude_deg = TileMath::wrapLongitude(place.longitude_deg);
    return place;
}

void MapWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (hover_highlight_ == HoverHighlight::On)
        setHighlightedTrack(std::nullopt);
}

void MapWidget::wheelEvent(QWheelEvent* event) {
    // Touchpads send small steps: they add up to whole zoom levels.
    wheel_remainder_ += event->angleDelta().y();
    const int steps = wheel_remainder_ / kWheelNotch;
    wheel_remainder_ -= steps * kWheelNotch;
    if (steps != 0) {
        // While following the car the map zooms about the car, which stays in the middle.
        const bool about_marker = follows_marker_ && scene_.marker;
        zoomAbout(steps, about_marker ? halfSize(view()) : event->position());
        fit_state_ = FitState::Kept;
    }
    event->accept();
}

void MapWidget::zoomAbout(int steps, QPointF anchor_px) {
    const int zoom = TileMath::clampZoom(view_.zoom + steps);
    if (zoom == view_.zoom)
        return;
    const MapView before = view();
    const GeoPoint anchor = MapRenderer::geoPointAt(before, anchor_px);
    const QPointF anchor_world_px = TileMath::worldPixel(anchor, zoom);
    view_.zoom = zoom;
    view_.centre = TileMath::geoPoint(anchor_world_px - anchor_px + halfSize(before), zoom);
    view_.centre.longitude_deg = TileMath::wrapLongitude(view_.centre.longitude_deg);
    updateButtons();
    update();
    emit viewChanged();
}

void MapWidget::refit() {
    if (fitted_track_)
        fitTrack(*fitted_track_);
    else
        fitTracks();
}

void MapWidget::userMovedMap() {
    fit_state_ = FitState::Kept;
    if (follows_marker_) {
        follows_marker_ = false;
        emit followChanged(false);
    }
}

void MapWidget::centreOnMarker() {
    if (!scene_.marker)
        return;
    setCentre(scene_.marker->position);
}

void MapWidget::placeButtons() {
    zoom_in_->move(kButtonMargin_px, kButtonMargin_px);
    zoom_out_->move(kButtonMargin_px, kButtonMargin_px + kButtonSize_px + 4);
}

void MapWidget::updateButtons() {
    zoom_in_->setEnabled(view_.zoom < TileMath::kMaxZoom);
    zoom_out_->setEnabled(view_.zoom > TileMath::kMinZoom);
}

} // namespace trevano
