// The map drawn into a picture: tiles where the source has them, the plain background and
// a grid where it has not (and a notice when it has none), tracks, the car marker and the
// credit line, at pixels computed from the view.

#include "render/map/MapRenderer.h"
#include "render/map/MemoryTileSource.h"
#include "render/map/TileMath.h"

#include "CheckerboardTiles.h"

#include <QPainter>
#include <QTest>

#include <cmath>

using namespace trevano;

namespace {

using test::AskingTileSource;
using test::solidTile;
using test::tileColour;

// Every tile of the view's zoom around the centre, so the whole picture is covered.
void fillAround(MemoryTileSource& source, const MapView& view) {
    test::fillAround(source, view.centre, view.zoom, 5, 4);
}

QColor pixel(const QImage& image, QPointF point) {
    return image.pixelColor(int(std::floor(point.x())), int(std::floor(point.y())));
}

int coloursDifferentFrom(const QImage& image, const QRect& rect, const QColor& colour) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += image.pixelColor(x, y) != colour ? 1 : 0;
    return count;
}

} // namespace

class TestMapRenderer : public QObject {
    Q_OBJECT

private slots:
    void tilesWhereTheViewSaysSo_data() {
        QTest::addColumn<double>("latitude_deg");
        QTest::addColumn<double>("longitude_deg");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QSize>("size_px");
        QTest::newRow("London z12") << 51.5074 << -0.1278 << 12 << QSize(640, 480);
        QTest::newRow("Sydney z17, odd size") << -33.8688 << 151.2093 << 17 << QSize(333, 211);
        QTest::newRow("antimeridian z4") << 0.0 << 180.0 << 4 << QSize(900, 500);
        QTest::newRow("world z1 wider than the world") << 0.0 << 0.0 << 1 << QSize(1100, 400);
    }
    void tilesWhereTheViewSaysSo() {
        QFETCH(double, latitude_deg);
        QFETCH(double, longitude_deg);
        QFETCH(int, zoom);
        QFETCH(QSize, size_px);
        const MapView view{{latitude_deg, longitude_deg}, zoom, size_px};
        MemoryTileSource source(QStringLiteral("© test"));
        fillAround(source, view);
        MapRenderResult result;
        const QImage image = MapRenderer(&source).renderToImage(view, {}, &result);
        QCOMPARE(image.size(), size_px);
        QCOMPARE(result.notice, MapNotice::None);
        QCOMPARE(result.tiles_missing, 0);
        QVERIFY(result.tiles_drawn >= 2);
        // Away from the credit line, every sampled pixel is the colour of the tile under it.
        for (int y = 2; y < size_px.height() - 30; y += 37)
            for (int x = 2; x < size_px.width() - 2; x += 41) {
                const QPointF world_px = TileMath::worldPixel(view.centre, zoom) -
                                         QPointF(size_px.width() / 2.0, size_px.height() / 2.0) +
                                         QPointF(x, y);
                // Pixels within one of a tile edge can be either tile.
                if (std::fmod(world_px.x() + 1, 256) < 2 || std::fmod(world_px.y() + 1, 256) < 2)
                    continue;
                const TileKey key = TileMath::tileAt(world_px, zoom);
                QCOMPARE(image.pixelColor(x, y), tileColour(key));
            }
    }

    void trackAndMarkerAtTheirPixels() {
        const MapView view{{51.5074, -0.1278}, 15, QSize(640, 480)};
        MemoryTileSource source(QStringLiteral("© test"));
        fillAround(source, view);
        MapScene scene;
        MapTrack first;
        first.colour = QColor(0x10, 0x20, 0xf0);
        first.points = {MapRenderer::geoPointAt(view, {60, 100}), MapRenderer::geoPointAt(view, {580, 100})};
        MapTrack second;
        second.colour = QColor(0xf0, 0xc0, 0x10);
        second.points = {MapRenderer::geoPointAt(view, {100, 420}), MapRenderer::geoPointAt(view, {100, 200}),
                         MapRenderer::geoPointAt(view, {400, 200})};
        scene.tracks = {first, second};
        MapMarker marker;
        marker.position = view.centre;
        marker.course_deg = 90; // east
        marker.colour = QColor(0xe0, 0x10, 0x10);
        scene.marker = marker;
        const QImage image = MapRenderer(&source).renderToImage(view, scene);
        QCOMPARE(pixel(image, {320, 100}), first.colour);
        QCOMPARE(pixel(image, {80, 100}), first.colour);
        QCOMPARE(pixel(image, {100, 300}), second.colour);
        QCOMPARE(pixel(image, {250, 200}), second.colour);
        // Off the lines: the tile.
        const QPointF off(320, 130);
        const QPointF off_world = TileMath::worldPixel(view.centre, view.zoom) - QPointF(320, 240) + off;
        QCOMPARE(pixel(image, off), tileColour(TileMath::tileAt(off_world, view.zoom)));
        // The marker's dot at the centre, its arrow to the east and none to the west.
        QCOMPARE(pixel(image, {320, 240}), marker.colour);
        QCOMPARE(pixel(image, {320 + 13, 240}), marker.colour);
        QVERIFY(pixel(image, {320 - 13, 240}) != marker.colour);
    }

    void denseTrack_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("from_x_px"); // the track runs along y = 200
        QTest::addColumn<double>("to_x_px");
        QTest::newRow("a fix every half pixel") << 1200 << 20.0 << 620.0;
        QTest::newRow("mostly off the picture") << 5000 << -3000.0 << 400.0;
        QTest::newRow("far off both ends") << 3000 << -2000.0 << 2500.0;
    }
    void denseTrack() {
        QFETCH(int, points);
        QFETCH(double, from_x_px);
        QFETCH(double, to_x_px);
        const MapView view{{48.85, 2.35}, 16, QSize(640, 400)};
        MapScene scene;
        MapTrack track;
        for (int i = 0; i < points; ++i)
            track.points.push_back(MapRenderer::geoPointAt(
                view, {from_x_px + (to_x_px - from_x_px) * i / (points - 1), 200 + 30 * std::sin(i * 0.01)}));
        scene.tracks = {track};
        const QImage image = MapRenderer().renderToImage(view, scene);
        for (int i = 0; i < points; i += points / 40) {
            const QPointF at = MapRenderer::screenPoint(view, track.points[size_t(i)]);
            if (at.x() < 0 || at.x() >= 640)
                continue;
            QCOMPARE(pixel(image, at), track.colour);
        }
        const QPointF last = MapRenderer::screenPoint(view, track.points.back());
        if (last.x() < 640)
            QCOMPARE(pixel(image, last), track.colour);
    }

    void markerWithoutCourseHasNoArrow() {
        const MapView view{{10, 10}, 10, QSize(200, 200)};
        MapScene scene;
        MapMarker marker;
        marker.position = view.centre;
        scene.marker = marker;
        const QImage image = MapRenderer().renderToImage(view, scene);
        QCOMPARE(pixel(image, {100, 100}), marker.colour);
        for (const QPointF& around :
             {QPointF(100, 87), QPointF(113, 100), QPointF(100, 113), QPointF(87, 100)})
            QVERIFY(pixel(image, around) != marker.colour);
    }

    void noTilesAtAll_data() {
        QTest::addColumn<bool>("with_source");
        QTest::newRow("no source") << false;
        QTest::newRow("a source without the tiles") << true;
    }
    void noTilesAtAll() {
        QFETCH(bool, with_source);
        const MapView view{{34.05, -118.25}, 14, QSize(500, 400)};
        AskingTileSource source(QStringLiteral("© nobody"));
        MapScene scene;
        MapTrack track;
        track.points = {MapRenderer::geoPointAt(view, {50, 300}), MapRenderer::geoPointAt(view, {450, 300})};
        scene.tracks = {track};
        MapRenderResult result;
        const QImage image = MapRenderer(with_source ? &source : nullptr).renderToImage(view, scene, &result);
        QCOMPARE(result.tiles_drawn, 0);
        QVERIFY(result.tiles_missing >= 4);
        QCOMPARE(result.notice, MapNotice::TilesUnavailable);
        QVERIFY(QRectF(0, 0, 500, 400).contains(result.notice_rect));
        QVERIFY(result.notice_rect.width() > 100);
        // The notice's words are drawn in its box.
        QVERIFY(coloursDifferentFrom(image, result.notice_rect.toRect().adjusted(4, 4, -4, -4), Qt::white) >
                50);
        // The track is drawn all the same, on the light background, not a dark area.
        QCOMPARE(pixel(image, {250, 300}), track.colour);
        int dark = 0;
        for (int y = 0; y < 400; y += 7)
            for (int x = 0; x < 500; x += 7)
                if (!result.notice_rect.contains(QPointF(x, y)))
                    dark += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        QVERIFY(dark < 10);
        if (with_source)
            QCOMPARE(source.asked.size(), result.tiles_missing);
    }

    void noticeOnANarrowMap() {
        const MapView view{{33.12, -117.33}, 17, QSize(200, 150)};
        MapScene scene;
        MapTrack track;
        // Through where the notice goes.
        track.points = {MapRenderer::geoPointAt(view, {100, 5}), MapRenderer::geoPointAt(view, {100, 140})};
        scene.tracks = {track};
        MapRenderResult result;
        const QImage image = MapRenderer().renderToImage(view, scene, &result);
        QCOMPARE(result.notice, MapNotice::TilesUnavailable);
        // Wrapped, not cut: within the picture, and taller than one line.
        QVERIFY(QRectF(0, 0, 200, 150).contains(result.notice_rect));
        QVERIFY(result.notice_rect.height() > 40);
        // It lies over the track: the track runs under it, and no line of the track crosses
        // its words.
        QVERIFY(pixel(image, {100, result.notice_rect.center().y()}) != track.colour);
        QCOMPARE(pixel(image, {100, int(result.notice_rect.bottom()) + 6}), track.colour);
        const QRect inside = result.notice_rect.toRect().adjusted(2, 2, -2, -2);
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            QVERIFY2(pixel(image, {100, y}) != track.colour, qPrintable(QString::number(y)));
    }

    void someTilesMissing() {
        const MapView view{{0.5, 0.5}, 8, QSize(512, 512)};
        AskingTileSource source(QStringLiteral("© test tiles"));
        // Only the tile under the centre.
        const TileKey centre = TileMath::tileAt(view.centre, view.zoom);
        source.insert(centre, solidTile(tileColour(centre)));
        MapRenderResult result;
        const QImage image = MapRenderer(&source).renderToImage(view, {}, &result);
        QCOMPARE(result.tiles_drawn, 1);
        QCOMPARE(result.notice, MapNotice::None);
        QCOMPARE(result.tiles_missing, source.asked.size());
        QVERIFY(!source.asked.contains(centre));
        QCOMPARE(pixel(image, {256, 256}), tileColour(centre));
        // A missing tile is the light background with grid lines.
        const QPointF top_left_world = TileMath::worldPixel(view.centre, view.zoom) - QPointF(256, 256);
        const TileKey corner = TileMath::tileAt(top_left_world, view.zoom);
        QVERIFY(source.asked.contains(corner));
        int background = 0, grid = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const QColor c = image.pixelColor(x, y);
                background += c == MapRenderer::backgroundColour() ? 1 : 0;
                grid += c == MapRenderer::gridColour() ? 1 : 0;
            }
        QVERIFY(background > 200);
        QVERIFY(grid > 0 ||
                coloursDifferentFrom(image, QRect(0, 0, 64, 64), MapRenderer::backgroundColour()) > 0);
    }

    void creditAtTheBottomRight() {
        const MapView view{{51.5, 0}, 10, QSize(600, 400)};
        MemoryTileSource with_credit(QStringLiteral("© OpenStreetMap contributors"));
        MemoryTileSource without_credit;
        fillAround(with_credit, view);
        fillAround(without_credit, view);
        const QImage credited = MapRenderer(&with_credit).renderToImage(view, {});
        const QImage plain = MapRenderer(&without_credit).renderToImage(view, {});
        const QRect corner(440, 385, 158, 14);
        int differ = 0;
        for (int y = corner.top(); y <= corner.bottom(); ++y)
            for (int x = corner.left(); x <= corner.right(); ++x)
                differ += credited.pixelColor(x, y) != plain.pixelColor(x, y) ? 1 : 0;
        QVERIFY(differ > corner.width() * corner.height() / 2);
        // Nowhere else.
        QCOMPARE(credited.copy(0, 0, 600, 360), plain.copy(0, 0, 600, 360));
    }

    void trackAcrossTheAntimeridian() {
        const MapView view{{-17, 180}, 8, QSize(600, 300)};
        MapScene scene;
        MapTrack track;
        track.points = {{-17, 179.6}, {-17, -179.6}};
        scene.tracks = {track};
        const QImage image = MapRenderer().renderToImage(view, scene);
        // The short way: through the centre, not across the world.
        QCOMPARE(pixel(image, {300, 150}), track.colour);
        const QPointF west = MapRenderer::screenPoint(view, track.points[0]);
        const QPointF east = MapRenderer::screenPoint(view, track.points[1]);
        QVERIFY(west.x() < 300 && east.x() > 300);
        QCOMPARE(pixel(image, (west + east) / 2 + QPointF(-50, 0)), track.colour);
        QVERIFY(pixel(image, {2, 150}) != track.colour);
        QVERIFY(pixel(image, {597, 150}) != track.colour);
    }

    void highlightedTrackIsWiderAndOnTop_data() {
        QTest::addColumn<int>("highlighted"); // -1: none
        QTest::addColumn<int>("on_top");      // the track seen where both run
        QTest::addColumn<bool>("wider");
        QTest::newRow("none: the last drawn on top") << -1 << 1 << false;
        QTest::newRow("the first") << 0 << 0 << true;
        QTest::newRow("the last") << 1 << 1 << true;
        QTest::newRow("an index of no track") << 2 << 1 << false;
        QTest::newRow("a negative index") << -7 << 1 << false;
    }
    void highlightedTrackIsWiderAndOnTop() {
        QFETCH(int, highlighted);
        QFETCH(int, on_top);
        QFETCH(bool, wider);
        const MapView view{{45.0, 7.0}, 14, QSize(400, 300)};
        // Two tracks along the same road, level across the picture.
        MapTrack first;
        first.colour = QColor(0x10, 0x20, 0xf0);
        first.points = {MapRenderer::geoPointAt(view, {50, 150.5}),
                        MapRenderer::geoPointAt(view, {350, 150.5})};
        MapTrack second = first;
        second.colour = QColor(0xf0, 0xc0, 0x10);
        MapScene scene;
        scene.tracks = {first, second};
        if (highlighted != -1)
            scene.highlighted_track = highlighted;
        const QImage image = MapRenderer().renderToImage(view, scene);
        const QColor seen = scene.tracks[size_t(on_top)].colour;
        const QPointF middle = MapRenderer::screenPoint(view, first.points[0]) / 2 +
                               MapRenderer::screenPoint(view, first.points[1]) / 2;
        QCOMPARE(pixel(image, middle), seen);
        // 3 px from the middle of the line: inside a highlighted line (8 px wide), outside a
        // plain one (4 px).
        QCOMPARE(MapRenderer::highlightedWidth_px(first),
                 first.width_px + MapRenderer::kHighlightExtraWidth_px);
        for (const double offset_px : {-3.0, 3.0}) {
            const QColor beside = pixel(image, middle + QPointF(0, offset_px));
            if (wider)
                QCOMPARE(beside, seen);
            else
                QVERIFY(beside != first.colour && beside != second.colour);
        }
        // Its opaque edge: white just beyond its width.
        if (wider)
            QCOMPARE(pixel(image, middle + QPointF(0, -5)), QColor(Qt::white));
        QCOMPARE(MapRenderer::validHighlight(scene).has_value(), wider);
    }

    void highlightedLonePlace() {
        const MapView view{{45.0, 7.0}, 14, QSize(200, 200)};
        MapTrack lone;
        lone.points = {view.centre};
        MapScene scene;
        scene.tracks = {lone};
        const QImage plain = MapRenderer().renderToImage(view, scene);
        scene.highlighted_track = 0;
        const QImage highlighted = MapRenderer().renderToImage(view, scene);
        // A dot of radius width_px, larger when highlighted.
        QVERIFY(pixel(plain, {100 + lone.width_px + 1, 100}) != lone.colour);
        QCOMPARE(pixel(highlighted, {100 + lone.width_px + 1, 100}), lone.colour);
        QCOMPARE(pixel(highlighted, {100, 100}), lone.colour);
    }

    void drawsOnAnyPainter() {
        // A painter already translated (a widget's part of a window) draws there.
        const MapView view{{10, 10}, 6, QSize(100, 100)};
        MapScene scene;
        MapMarker marker;
        marker.position = view.centre;
        scene.marker = marker;
        QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.translate(150, 150);
        MapRenderer().render(painter, view, scene);
        painter.end();
        QCOMPARE(image.pixelColor(200, 200), marker.colour);
        // Clipped to the view: nothing beyond its size.
        QCOMPARE(image.pixelColor(100, 100), QColor(Qt::black));
        QCOMPARE(image.pixelColor(260, 260), QColor(Qt::black));
        QVERIFY(image.pixelColor(155, 155) != QColor(Qt::black));
    }

    void emptyAndOddInput() {
        MapScene scene;
        scene.tracks.push_back({});
        MapTrack lone;
        lone.points = {{std::nan(""), std::nan("")}};
        scene.tracks.push_back(lone);
        const QImage tiny = MapRenderer().renderToImage({{0, 0}, 30, QSize(0, 0)}, scene);
        QVERIFY(!tiny.isNull());
        const MapView fitted = MapRenderer::fitTrack({}, QSize(300, 200));
        QCOMPARE(fitted.zoom, TileMath::kMinZoom);
        QCOMPARE(fitted.size_px, QSize(300, 200));
    }
};

QTEST_MAIN(TestMapRenderer)
#include "tst_map_renderer.moc"
