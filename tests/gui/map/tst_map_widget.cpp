// The map widget over tiles held in memory: what it shows at which pixels, how dragging,
// the wheel and the zoom buttons move the view, following the car, picking a track under
// the pointer and the track's name shown literally in its tooltip.

#include "gui/map/MapWidget.h"
#include "render/map/MemoryTileSource.h"
#include "render/map/TileMath.h"

#include "CheckerboardTiles.h"
#include "MouseDrag.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <limits>

using namespace trevano;
using trevano::test::drag;
using trevano::test::sendMouse;

namespace {

const QSize kWidgetSize(480, 360);
const QColor kTrackColour(0x10, 0x20, 0xe0);

using test::AskingTileSource;
using test::fillAround;
using test::solidTile;
using test::tileColour;

// The tile under a pixel of the widget.
TileKey tileUnder(const MapView& view, QPoint pixel) {
    const QPointF world_px = TileMath::worldPixel(view.centre, view.zoom) -
                             QPointF(view.size_px.width() / 2.0, view.size_px.height() / 2.0) +
                             QPointF(pixel) + QPointF(0.5, 0.5);
    return TileMath::tileAt(world_px, view.zoom);
}

QColor pixel(const QImage& image, QPointF point) {
    return image.pixelColor(int(std::floor(point.x())), int(std::floor(point.y())));
}

MapTrack track(std::vector<GeoPoint> points, QString name = {}) {
    MapTrack result;
    result.points = std::move(points);
    result.colour = kTrackColour;
    result.width_px = 6;
    result.name = std::move(name);
    return result;
}

// A track through the view's middle, from 60 px left and above to 60 px right and below.
MapTrack diagonalThroughMiddle(const MapView& view, QString name = {}) {
    const QPointF middle(view.size_px.width() / 2.0, view.size_px.height() / 2.0);
    return track({MapRenderer::geoPointAt(view, middle - QPointF(60, 60)),
                  MapRenderer::geoPointAt(view, middle + QPointF(60, 60))},
                 std::move(name));
}

void wheel(QWidget& widget, QPoint position, int delta) {
    QWheelEvent event(QPointF(position), QPointF(widget.mapToGlobal(position)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

QPointF worldPixelOfCentre(const MapWidget& widget) {
    return TileMath::worldPixel(widget.view().centre, widget.view().zoom);
}

} // namespace

class TestMapWidget : public QObject {
    Q_OBJECT

private slots:
    void showsTilesAndTrackAtComputedPixels_data() {
        QTest::addColumn<double>("latitude_deg");
        QTest::addColumn<double>("longitude_deg");
        QTest::addColumn<int>("zoom");
        QTest::newRow("Zurich z13") << 47.3769 << 8.5417 << 13;
        QTest::newRow("Santiago z16") << -33.4489 << -70.6693 << 16;
        QTest::newRow("antimeridian z6") << -17.0 << 179.9 << 6;
    }
    void showsTilesAndTrackAtComputedPixels() {
        QFETCH(double, latitude_deg);
        QFETCH(double, longitude_deg);
        QFETCH(int, zoom);
        MemoryTileSource source;
        fillAround(source, {latitude_deg, longitude_deg}, zoom);
        MapWidget widget;
        widget.resize(kWidgetSize);
        widget.setTileSource(&source);
        widget.setZoom(zoom);
        widget.setCentre({latitude_deg, longitude_deg});
        QCOMPARE(widget.view().zoom, zoom);
        QCOMPARE(widget.view().size_px, kWidgetSize);
        widget.setTracks({diagonalThroughMiddle(widget.view())});
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));

        const QImage image = widget.grab().toImage();
        QCOMPARE(image.size(), kWidgetSize);
        // Away from the track and the buttons, each corner shows its tile's colour.
        for (const QPoint corner :
             {QPoint(kWidgetSize.width() - 10, 10), QPoint(10, kWidgetSize.height() - 10),
              QPoint(kWidgetSize.width() - 10, kWidgetSize.height() - 10)}) {
            QCOMPARE(image.pixelColor(corner), tileColour(tileUnder(widget.view(), corner)));
        }
        // The track where the renderer puts its places, and on the way between them.
        const QPolygonF line = MapRenderer::screenLine(widget.view(), widget.tracks().front());
        QCOMPARE(line.size(), 2);
        const QPointF middle = (line[0] + line[1]) / 2;
        QVERIFY(std::abs(middle.x() - kWidgetSize.width() / 2.0) < 1.0);
        for (const QPointF point : {line[0], middle, line[1], (line[0] * 3 + line[1]) / 4})
            QCOMPARE(pixel(image, point), kTrackColour);
        // Off the track (40 px across it), the tile again.
        const QPoint beside = (middle + QPointF(40, -40)).toPoint();
        QCOMPARE(image.pixelColor(beside), tileColour(tileUnder(widget.view(), beside)));
    }

    void asksForMissingTilesAndRedrawsWhenOneArrives() {
        AskingTileSource source;
        MapWidget widget;
        widget.resize(kWidgetSize);
        widget.setTileSource(&source);
        widget.setZoom(5);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTRY_VERIFY(!source.asked.isEmpty());
        const TileKey wanted = TileMath::tileAt(widget.view().centre, 5);
        QVERIFY(source.asked.contains(wanted));
        QTest::qWait(50);
        source.asked.clear();
        QTest::qWait(50);
        QVERIFY(source.asked.isEmpty()); // nothing redraws by itself
        source.insert(wanted, solidTile(Qt::red));
        emit source.tileArrived(wanted);
        // The redraw asks again for the tiles still missing, but not for the one that came.
        QTRY_VERIFY(!source.asked.isEmpty());
        QVERIFY(!source.asked.contains(wanted));
    }

    void aDestroyedSourceIsNotDrawnFrom() {
        MapWidget widget;
        widget.resize(kWidgetSize);
        {
            MemoryTileSource source;
            fillAround(source, {0, 0}, 3);
            widget.setTileSource(&source);
        }
        QCOMPARE(widget.tileSource(), nullptr);
        // The plain background and its grid where the tiles were.
        const QImage image = widget.renderToImage(kWidgetSize);
        for (const QPoint point : {QPoint(kWidgetSize.width() - 10, kWidgetSize.height() / 2),
                                   QPoint(200, 300), QPoint(300, 100)}) {
            const QColor colour = image.pixelColor(point);
            QVERIFY2(colour == MapRenderer::backgroundColour() || colour == MapRenderer::gridColour(),
                     qPrintable(colour.name()));
        }
    }

    void dragMovesTheCentreByTheDraggedPixels_data() {
        QTest::addColumn<QPoint>("drag_px");
        QTest::addColumn<bool>("is_drag");
        QTest::newRow("right") << QPoint(80, 0) << true;
        QTest::newRow("up and left") << QPoint(-45, -70) << true;
        QTest::newRow("down") << QPoint(0, 33) << true;
        QTest::newRow("a shaky click") << QPoint(1, 2) << false;
    }
    void dragMovesTheCentreByTheDraggedPixels() {
        QFETCH(QPoint, drag_px);
        QFETCH(bool, is_drag);
        MapWidget widget;
        widget.resize(kWidgetSize);
        widget.setZoom(12);
        MapMarker car;
        car.position = {52.52, 13.405};
        widget.setMarker(car);
        widget.setFollowMarker(true);
        QCOMPARE(widget.view().centre, car.position);
        QSignalSpy follow(&widget, &MapWidget::followChanged);
        const QPointF before = worldPixelOfCentre(widget);

        drag(widget, QPoint(200, 150), drag_px);

        const QPointF moved = worldPixelOfCentre(widget) - before;
        const QPointF expected = is_drag ? -QPointF(drag_px) : QPointF(0, 0);
        QVERIFY2(std::abs(moved.x() - expected.x()) < 1e-6 && std::abs(moved.y() - expected.y()) < 1e-6,
                 qPrintable(QStringLiteral("moved %1,%2").arg(moved.x()).arg(moved.y())));
        QCOMPARE(widget.followsMarker(), !is_drag);
        QCOMPARE(follow.size(), is_drag ? 1 : 0);
        if (is_drag)
            QCOMPARE(follow.first().first().toBool(), false);
    }

    void wheelZoomsAboutThePointerWithinBounds_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<int>("expected_zoom");
        QTest::newRow("one notch in") << 10 << QList<int>{120} << 11;
        QTest::newRow("two notches out") << 10 << QList<int>{-120, -120} << 8;
        QTest::newRow("touchpad halves add up") << 10 << QList<int>{60, 30, 30} << 11;
        QTest::newRow("a half notch does nothing") << 10 << QList<int>{60} << 10;
        QTest::newRow("not past the closest") << 18 << QList<int>{360} << 19;
        QTest::newRow("not past the farthest") << 2 << QList<int>{-480} << 1;
    }
    void wheelZoomsAboutThePointerWithinBounds() {
        QFETCH(int, zoom);
        QFETCH(QList<int>, deltas);
        QFETCH(int, expected_zoom);
        MapWidget widget;
        widget.resize(kWidgetSize);
        widget.setZoom(zoom);
        widget.setCentre({45.0, 7.0});
        const QPoint pointer(100, 260);
        const GeoPoint under_before = MapRenderer::geoPointAt(widget.view(), pointer);
        for (const int delta : deltas)
            wheel(widget, pointer, delta);
        QCOMPARE(widget.view().zoom, expected_zoom);
        // The place under the pointer stayed under it.
        const QPointF now_px = MapRenderer::screenPoint(widget.view(), under_before);
        QVERIFY2(std::abs(now_px.x() - pointer.x()) < 1e-6 && std::abs(now_px.y() - pointer.y()) < 1e-6,
                 qPrintable(QStringLiteral("now at %1,%2").arg(now_px.x()).arg(now_px.y())));
    }

    void buttonsZoomWithinBounds() {
        MapWidget widget;
        widget.resize(kWidgetSize);
        widget.setCentre({-33.87, 151.21});
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        auto* zoom_in = widget.findChild<QToolButton*>(QStringLiteral("btnZoomIn"));
        auto* zoom_out = widget.findChild<QToolButton*>(QStringLiteral("btnZoomOut"));
        QVERIFY(zoom_in && zoom_out);
        QVERIFY(zoom_in->isVisible() && zoom_out->isVisible());
        widget.setZoom(17);
        const GeoPoint centre = widget.view().centre;
        QTest::mouseClick(zoom_in, Qt::LeftButton);
        QCOMPARE(widget.view().zoom, 18);
        QTest::mouseClick(zoom_in, Qt::LeftButton);
        QCOMPARE(widget.view().zoom, 19);
        QVERIFY(!zoom_in->isEnabled());
        zoom_in->click(); // even if a click gets through
        QCOMPARE(widget.view().zoom, 19);
        // The buttons zoom about the middle.
        QVERIFY(std::abs(widget.view().centre.latitude_deg - centre.latitude_deg) < 1e-9);
        QVERIFY(std::abs(widget.view().centre.longitude_deg - centre.longitude_deg) < 1e-9);
        QTest::mouseClick(zoom_out, Qt::LeftButton);
        QCOMPARE(widget.view().zoom, 18);
        QVERIFY(zoom_in->isEnabled());
        widget.setZoom(2);
        QTest::mouseClick(zoom_out, Qt::LeftButton);
        QCOMPARE(widget.view().zoom, 1);
        QVERIFY(!zoom_out->isEnabled());
        zoom_out->click();
        QCOMPARE(widget.view().zoom, 1);
        widget.setZoom(40);
        QCOMPARE(widget.view().zoom, 19);
        widget.setZoom(-3);
        QCOMPARE(widget.view().zoom, 1);
    }

    void markerRecentresOnlyWhileFollowing() {
        MapWidget widget;
        widget.resize(kWidgetSize);
        widget.setZoom(15);
        QSignalSpy follow(&widget, &MapWidget::followChanged);
        MapMarker car;
        car.position = {48.8566, 2.3522};
        car.course_deg = 90;
        widget.setMarker(car);
        QVERIFY(!widget.followsMarker());
        QVERIFY(!(widget.view().centre == car.position)); // not following yet
        widget.setFollowMarker(true);
        QCOMPARE(follow.size(), 1);
        QCOMPARE(widget.view().centre, car.position);

        car.position = {48.8570, 2.3530};
        widget.setMarker(car);
        QCOMPARE(widget.view().centre, car.position);
        // The wheel keeps the car in the middle while following.
        wheel(widget, QPoint(30, 30), 120);
        QCOMPARE(widget.view().zoom, 16);
        QVERIFY(std::abs(widget.view().centre.latitude_deg - car.position.latitude_deg) < 1e-9);
        QVERIFY(std::abs(widget.view().centre.longitude_deg - car.position.longitude_deg) < 1e-9);
        QVERIFY(widget.followsMarker());

        drag(widget, QPoint(240, 180), QPoint(50, 20));
        QVERIFY(!widget.followsMarker());
        QCOMPARE(follow.size(), 2);
        const GeoPoint panned = widget.view().centre;
        car.position = {48.8600, 2.3600};
        widget.setMarker(car);
        QCOMPARE(widget.view().centre, panned);
        QCOMPARE(widget.marker()->position, car.position);

        widget.setFollowMarker(true);
        QCOMPARE(follow.size(), 3);
        QCOMPARE(widget.view().centre, car.position);
        widget.setFollowMarker(true); // no change, no signal
        QCOMPARE(follow.size(), 3);
    }

    void fitShowsEveryTrackAndRefitsOnResizeUntilMoved() {
        MapWidget widget;
        widget.resize(kWidgetSize);
        const std::vector<GeoPoint> first{{46.0, 6.0}, {46.2, 6.3}};
        const std::vector<GeoPoint> second{{46.5, 6.9}, {45.9, 6.1}};
        widget.setTracks({track(first), track(second)});
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.fitTracks();
        auto allInside = [&widget] {
            const QRectF inner =
                QRectF(QPointF(0, 0), QSizeF(widget.size()))
                    .adjusted(MapRenderer::kFitMargin_px - 1, MapRenderer::kFitMargin_px - 1,
                              1 - MapRenderer::kFitMargin_px, 1 - MapRenderer::kFitMargin_px);
            for (const MapTrack& each : widget.tracks())
                for (const GeoPoint& point : each.points)
                    if (!inner.contains(MapRenderer::screenPoint(widget.view(), point)))
                        return false;
            return true;
        };
        QVERIFY(allInside());
        const int fitted_zoom = widget.view().zoom;
        widget.resize(kWidgetSize * 2);
        QTRY_VERIFY(widget.view().zoom > fitted_zoom);
        QVERIFY(allInside());
        wheel(widget, QPoint(10, 10), -120);
        const MapView moved = widget.view();
        widget.resize(kWidgetSize);
        QTRY_COMPARE(widget.size(), kWidgetSize);
        QTest::qWait(20);
        QCOMPARE(widget.view().zoom, moved.zoom);
        QCOMPARE(widget.view().centre, moved.centre);
    }

    void trackAtAndClick_data() {
        QTest::addColumn<QPointF>("offset_px"); // from the middle of the diagonal track
        QTest::addColumn<int>("expected");      // -1: none
        QTest::newRow("on the line") << QPointF(0, 0) << 0;
        QTest::newRow("along the line") << QPointF(-40, -40) << 0;
        QTest::newRow("a few pixels off") << QPointF(4, -4) << 0;
        QTest::newRow("clear of it") << QPointF(12, -12) << -1;
        QTest::newRow("on the crossing track") << QPointF(-50, 50) << 1;
        QTest::newRow("where both cross: the top one") << QPointF(0, 0.5) << 1;
        QTest::newRow("beyond the end") << QPointF(80, 80) << -1;
    }
    void trackAtAndClick() {
        QFETCH(QPointF, offset_px);
        QFETCH(int, expected);
        MapWidget widget;
        widget.resize(kWidgetSize);
        widget.setZoom(14);
        widget.setCentre({35.68, 139.76});
        const MapView view = widget.view();
        const QPointF middle(kWidgetSize.width() / 2.0, kWidgetSize.height() / 2.0);
        MapTrack crossing = track({MapRenderer::geoPointAt(view, middle + QPointF(60, -60)),
                                   MapRenderer::geoPointAt(view, middle + QPointF(-60, 60))},
                                  QStringLiteral("crossing"));
        const bool crossing_wanted = QByteArray(QTest::currentDataTag()).contains("cross");
        std::vector<MapTrack> tracks{diagonalThroughMiddle(view, QStringLiteral("diagonal"))};
        if (crossing_wanted)
            tracks.push_back(crossing);
        widget.setTracks(tracks);
        const QPoint point = (middle + offset_px).toPoint();

        const std::optional<int> hit = widget.trackAt(point);
        QCOMPARE(hit.value_or(-1), expected);

        QSignalSpy clicked(&widget, &MapWidget::trackClicked);
        drag(widget, point, QPoint(0, 0));
        QCOMPARE(clicked.size(), expected >= 0 ? 1 : 0);
        if (expected >= 0)
            QCOMPARE(clicked.first().first().toInt(), expected);
        // A drag that starts on a track is a pan, not a click.
        clicked.clear();
        drag(widget, point, QPoint(30, 0));
        QCOMPARE(clicked.size(), 0);
    }

    // Event symbols over a track: a click on one names the symbol (not the track under it),
    // the topmost where two overlap; a click beside them falls through to the track.
    void symbolAtAndClick_data() {
        QTest::addColumn<QPointF>("offset_px"); // from the middle of the diagonal track
        QTest::addColumn<int>("symbol");        // -1: none
        QTest::addColumn<int>("track");         // -1: none
        QTest::newRow("on the first symbol") << QPointF(-40, -40) << 0 << -1;
        QTest::newRow("at its edge") << QPointF(-40 + 6, -40 + 6) << 0 << -1;
        QTest::newRow("on the track beside it") << QPointF(-20, -20) << -1 << 0;
        QTest::newRow("where two overlap: the top one") << QPointF(40, 40) << 2 << -1;
        QTest::newRow("clear of all") << QPointF(60, -60) << -1 << -1;
    }
    void symbolAtAndClick() {
        QFETCH(QPointF, offset_px);
        QFETCH(int, symbol);
        QFETCH(int, track);
        MapWidget widget;
        widget.resize(kWidgetSize);
        widget.setZoom(14);
        widget.setCentre({35.68, 139.76});
        const MapView view = widget.view();
        const QPointF middle(kWidgetSize.width() / 2.0, kWidgetSize.height() / 2.0);
        widget.setTracks({diagonalThroughMiddle(view, QStringLiteral("diagonal"))});
        const auto symbolAt = [&](QPointF offset, SymbolShape shape, QString name) {
            MapSymbol s;
            s.position = MapRenderer::geoPointAt(view, middle + offset);
            s.shape = shape;
            s.name = std::move(name);
            return s;
        };
        widget.setSymbols({symbolAt({-40, -40}, SymbolShape::TriangleDown, QStringLiteral("first")),
                           symbolAt({40, 40}, SymbolShape::Square, QStringLiteral("under")),
                           symbolAt({42, 42}, SymbolShape::Circle, QStringLiteral("<b>top</b>"))});
        const QPoint point = (middle + offset_px).toPoint();
        QCOMPARE(widget.symbolAt(point).value_or(-1), symbol);

        QSignalSpy symbol_clicked(&widget, &MapWidget::symbolClicked);
        QSignalSpy track_clicked(&widget, &MapWidget::trackClicked);
        drag(widget, point, QPoint(0, 0));
        QCOMPARE(symbol_clicked.size(), symbol >= 0 ? 1 : 0);
        if (symbol >= 0)
            QCOMPARE(symbol_clicked.first().first().toInt(), symbol);
        QCOMPARE(track_clicked.size(), track >= 0 ? 1 : 0);
    }

    // Symbols are drawn over the track, in their colour, where they are.
    void symbolsAreDrawn() {
        MapWidget widget;
        widget.resize(kWidgetSize);
        widget.setZoom(14);
        widget.setCentre({35.68, 139.76});
        const MapView view = widget.view();
        const QPointF middle(kWidgetSize.width() / 2.0, kWidgetSize.height() / 2.0);
        widget.setTracks({diagonalThroughMiddle(view)});
        MapSymbol s;
        s.position = MapRenderer::geoPointAt(view, middle);
        s.shape = SymbolShape::Square;
        s.colour = QColor(0xCC, 0x79, 0xA7);
        widget.setSymbols({s});
        const QImage image = widget.renderToImage(kWidgetSize);
        QCOMPARE(pixel(image, widget.symbolCentre(0)), s.colour);
        QCOMPARE(widget.symbolCentre(0).toPoint(), middle.toPoint());
        widget.setSymbols({});
        QCOMPARE(pixel(widget.renderToImage(kWidgetSize), middle), kTrackColour);
    }

    void fitTrackShowsOneTrackAndRefitsIt_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("the first") << 0;
        QTest::newRow("the last") << 2;
        QTest::newRow("across the antimeridian") << 1;
    }
    void fitTrackShowsOneTrackAndRefitsIt() {
        QFETCH(int, index);
        MapWidget widget;
        widget.resize(kWidgetSize);
        // Far apart: fitted together, each is a few pixels.
        widget.setTracks({track({{47.37, 8.54}, {47.39, 8.56}}), track({{-17.0, 179.99}, {-17.01, -179.99}}),
                          track({{-33.44, -70.66}, {-33.45, -70.64}, {-33.46, -70.67}})});
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.fitTracks();
        const int all_zoom = widget.view().zoom;
        QSignalSpy moved(&widget, &MapWidget::viewChanged);
        widget.fitTrack(index);
        QCOMPARE(moved.size(), 1);
        QVERIFY(widget.view().zoom > all_zoom + 8);
        const std::vector<GeoPoint>& points = widget.tracks()[size_t(index)].points;
        auto inside = [&] {
            const QRectF inner =
                QRectF(QPointF(0, 0), QSizeF(widget.size()))
                    .adjusted(MapRenderer::kFitMargin_px - 1, MapRenderer::kFitMargin_px - 1,
                              1 - MapRenderer::kFitMargin_px, 1 - MapRenderer::kFitMargin_px);
            for (const GeoPoint& point : points)
                if (!inner.contains(MapRenderer::screenPoint(widget.view(), point)))
                    return false;
            return true;
        };
        QVERIFY(inside());
        // Its line is drawn through the view.
        const QPolygonF line = MapRenderer::screenLine(widget.view(), widget.tracks()[size_t(index)]);
        QCOMPARE(pixel(widget.renderToImage(kWidgetSize), (line[0] + line[1]) / 2), kTrackColour);
        // A new size fits the same track again, not all of them.
        const int fitted_zoom = widget.view().zoom;
        widget.resize(kWidgetSize * 2);
        QTRY_VERIFY(widget.view().zoom > fitted_zoom);
        QVERIFY(inside());
        // Indexes of no track change nothing.
        moved.clear();
        const MapView before = widget.view();
        widget.fitTrack(-1);
        widget.fitTrack(3);
        widget.setTracks({track({}), track({{1, 1}})});
        widget.fitTrack(0);
        QCOMPARE(moved.size(), 0);
        QCOMPARE(widget.view().centre, before.centre);
        QCOMPARE(widget.view().zoom, before.zoom);
    }

    void highlightByCallAndByPointer() {
        MemoryTileSource source;
        fillAround(source, {35.68, 139.76}, 14);
        MapWidget widget;
        widget.resize(kWidgetSize);
        widget.setTileSource(&source);
        widget.setZoom(14);
        widget.setCentre({35.68, 139.76});
        const MapView view = widget.view();
        const QPointF middle(kWidgetSize.width() / 2.0, kWidgetSize.height() / 2.0);
        // Two tracks along the same road, the second drawn over the first.
        MapTrack first = track({MapRenderer::geoPointAt(view, middle - QPointF(100, 0)),
                                MapRenderer::geoPointAt(view, middle + QPointF(100, 0))},
                               QStringLiteral("first"));
        MapTrack second = first;
        second.colour = QColor(0xe0, 0x80, 0x10);
        second.name = QStringLiteral("second");
        widget.setTracks({first, second});
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QSignalSpy changed(&widget, &MapWidget::highlightedTrackChanged);
        const QPointF on_road = MapRenderer::screenLine(widget.view(), first)[0] / 2 +
                                MapRenderer::screenLine(widget.view(), first)[1] / 2;
        // Just outside the plain line's width, inside the highlighted line's.
        const QPointF beside = on_road + QPointF(0, first.width_px / 2 + 1.5);

        QCOMPARE(widget.highlightedTrack(), std::nullopt);
        QImage image = widget.grab().toImage();
        QCOMPARE(pixel(image, on_road), second.colour);
        QVERIFY(pixel(image, beside) != first.colour);
        QCOMPARE(widget.trackAt(on_road.toPoint()), std::optional<int>(1));

        widget.setHighlightedTrack(0);
        QCOMPARE(widget.highlightedTrack(), std::optional<int>(0));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.last().first().value<std::optional<int>>(), std::optional<int>(0));
        image = widget.grab().toImage();
        QCOMPARE(pixel(image, on_road), first.colour);
        QCOMPARE(pixel(image, beside), first.colour);
        // The highlighted track is the one on top for the pointer too.
        QCOMPARE(widget.trackAt(on_road.toPoint()), std::optional<int>(0));
        QSignalSpy clicked(&widget, &MapWidget::trackClicked);
        drag(widget, on_road.toPoint(), QPoint(0, 0));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toInt(), 0);
        widget.setHighlightedTrack(0);
        QCOMPARE(changed.size(), 1); // the same again says nothing

        // Indexes of no track highlight nothing.
        widget.setHighlightedTrack(5);
        QCOMPARE(widget.highlightedTrack(), std::nullopt);
        QCOMPARE(changed.size(), 2);
        widget.setHighlightedTrack(-1);
        QCOMPARE(widget.highlightedTrack(), std::nullopt);
        QCOMPARE(pixel(widget.grab().toImage(), on_road), second.colour);

        // Pointing highlights only where hover highlighting is on.
        auto point_at = [&widget](QPointF where) {
            sendMouse(widget, QEvent::MouseMove, where.toPoint(), Qt::NoButton, Qt::NoButton);
        };
        point_at(on_road);
        QCOMPARE(widget.highlightedTrack(), std::nullopt);
        widget.setHoverHighlight(MapWidget::HoverHighlight::On);
        point_at(on_road);
        QCOMPARE(widget.highlightedTrack(), std::optional<int>(1));
        QCOMPARE(pixel(widget.grab().toImage(), beside), second.colour);
        point_at(on_road + QPointF(0, 40));
        QCOMPARE(widget.highlightedTrack(), std::nullopt);
        point_at(on_road);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
        QCOMPARE(widget.highlightedTrack(), std::nullopt);

        // A new set of tracks starts with none highlighted.
        widget.setHighlightedTrack(1);
        widget.setTracks({first});
        QCOMPARE(widget.highlightedTrack(), std::nullopt);
    }

    void toolTipShowsTheNameLiterally_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("markup and script") << QStringLiteral("<b>x</b><img src=x onerror=alert(1)>");
        QTest::newRow("ampersand and quotes") << QStringLiteral("Tom & \"Jerry\" 'n' <friends>");
        QTest::newRow("plain") << QStringLiteral("2024-05-01 morning drive");
        QTest::newRow("spaces kept") << QStringLiteral("a  b   c");
    }
    void toolTipShowsTheNameLiterally() {
        QFETCH(QString, name);
        MapWidget widget;
        widget.resize(kWidgetSize);
        widget.setZoom(12);
        widget.setTracks({diagonalThroughMiddle(widget.view(), name)});
        const QString text = widget.toolTipTextFor(0);
        QVERIFY(!text.contains(QStringLiteral("<b>")));
        QVERIFY(!text.contains(QStringLiteral("<img")));
        QVERIFY(!text.contains(QStringLiteral("<friends>")));
        // Shown as rich text, it reads exactly as the name.
        QTextDocument document;
        document.setHtml(text);
        QCOMPARE(document.toPlainText(), name);
        QCOMPARE(widget.toolTipTextFor(1), QString());
        QCOMPARE(widget.toolTipTextFor(-1), QString());

        // Hovering the track hands that text to the tooltip; hovering beside it hides it.
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        const QPoint on_track(kWidgetSize.width() / 2, kWidgetSize.height() / 2);
        QHelpEvent on(QEvent::ToolTip, on_track, widget.mapToGlobal(on_track));
        QApplication::sendEvent(&widget, &on);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), text);
        const QPoint beside = on_track + QPoint(60, -60);
        QHelpEvent off(QEvent::ToolTip, beside, widget.mapToGlobal(beside));
        QApplication::sendEvent(&widget, &off);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // Places that are not numbers or off the map neither crash nor move the map off the world.
    void placesThatAreNotNumbers() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        MapWidget widget;
        widget.resize(kWidgetSize);
        widget.setZoom(10);
        widget.setTracks({track({{nan, 8.0}, {47.0, inf}, {95.0, 400.0}, {47.0, 8.0}}, QStringLiteral("odd")),
                          track({{nan, nan}})});
        MapMarker car;
        car.position = {nan, -inf};
        car.course_deg = nan;
        widget.setFollowMarker(true);
        widget.setMarker(car);
        QVERIFY(std::isfinite(widget.view().centre.latitude_deg));
        QVERIFY(std::isfinite(widget.view().centre.longitude_deg));
        widget.fitTracks();
        QVERIFY(std::isfinite(widget.view().centre.latitude_deg));
        QVERIFY(widget.view().zoom >= TileMath::kMinZoom && widget.view().zoom <= TileMath::kMaxZoom);
        for (int y = 0; y < kWidgetSize.height(); y += 37)
            for (int x = 0; x < kWidgetSize.width(); x += 41)
                (void)widget.trackAt(QPoint(x, y));
        QVERIFY(!widget.renderToImage(kWidgetSize).isNull());
        QVERIFY(!widget.renderToImage(QSize(0, 0)).isNull());
    }

    void renderToImageDrawsTheSameAsTheWidget() {
        MemoryTileSource source;
        fillAround(source, {40.4168, -3.7038}, 11);
        MapWidget widget;
        widget.resize(kWidgetSize);
        widget.setTileSource(&source);
        widget.setZoom(11);
        widget.setCentre({40.4168, -3.7038});
        widget.setTracks({diagonalThroughMiddle(widget.view())});
        MapMarker car;
        car.position = widget.view().centre;
        car.course_deg = 45;
        widget.setMarker(car);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage drawn = widget.renderToImage(kWidgetSize).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(drawn.size(), kWidgetSize);
        // Equal everywhere but under the zoom buttons.
        const QRect buttons =
            widget.findChild<QToolButton*>(QStringLiteral("btnZoomIn"))
                ->geometry()
                .united(widget.findChild<QToolButton*>(QStringLiteral("btnZoomOut"))->geometry());
        int differing = 0;
        for (int y = 0; y < kWidgetSize.height(); ++y)
            for (int x = 0; x < kWidgetSize.width(); ++x)
                if (!buttons.contains(x, y) && shown.pixel(x, y) != drawn.pixel(x, y))
                    ++differing;
        QCOMPARE(differing, 0);
        QCOMPARE(drawn.pixelColor(kWidgetSize.width() / 2, kWidgetSize.height() / 2), car.colour);
        // Another size keeps centre and zoom: the car is still in its middle.
        const QImage small = widget.renderToImage(QSize(201, 151));
        QCOMPARE(small.size(), QSize(201, 151));
        QCOMPARE(small.pixelColor(100, 75), car.colour);
    }
};

QTEST_MAIN(TestMapWidget)
#include "tst_map_widget.moc"
