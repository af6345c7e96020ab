// Web Mercator tile numbers for known places, the antimeridian, the poles, and the zoom
// that fits a box.

#include "render/map/MapRenderer.h"
#include "render/map/TileMath.h"

#include <QTest>

#include <cmath>

using namespace trevano;

class TestTileMath : public QObject {
    Q_OBJECT

private slots:
    void tileOfPlace_data() {
        QTest::addColumn<double>("latitude_deg");
        QTest::addColumn<double>("longitude_deg");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("London z1") << 51.5074 << -0.1278 << 1 << 0 << 0;
        QTest::newRow("London z5") << 51.5074 << -0.1278 << 5 << 15 << 10;
        QTest::newRow("London z10") << 51.5074 << -0.1278 << 10 << 511 << 340;
        QTest::newRow("London z15") << 51.5074 << -0.1278 << 15 << 16372 << 10896;
        QTest::newRow("London z19") << 51.5074 << -0.1278 << 19 << 261957 << 174339;
        QTest::newRow("Sydney z1") << -33.8688 << 151.2093 << 1 << 1 << 1;
        QTest::newRow("Sydney z10") << -33.8688 << 151.2093 << 10 << 942 << 614;
        QTest::newRow("Sydney z19") << -33.8688 << 151.2093 << 19 << 482358 << 314621;
        QTest::newRow("Los Angeles z5") << 34.0522 << -118.2437 << 5 << 5 << 12;
        QTest::newRow("Los Angeles z15") << 34.0522 << -118.2437 << 15 << 5621 << 13084;
        QTest::newRow("just NE of 0,0 z10") << 0.0001 << 0.0001 << 10 << 512 << 511;
        QTest::newRow("west of the antimeridian z10") << 10.0 << 179.9999 << 10 << 1023 << 483;
        QTest::newRow("east of the antimeridian z10") << 10.0 << -179.9999 << 10 << 0 << 483;
        QTest::newRow("longitude 180 is -180") << 10.0 << 180.0 << 10 << 0 << 483;
        QTest::newRow("longitude 190 is -170") << 10.0 << 190.0 << 5 << 0 << 15;
        QTest::newRow("longitude -550 is 170") << 10.0 << -550.0 << 5 << 31 << 15;
        QTest::newRow("north pole clamped z10") << 89.9 << 10.0 << 10 << 540 << 0;
        QTest::newRow("latitude 90 clamped z19") << 90.0 << 10.0 << 19 << 276707 << 0;
        QTest::newRow("south pole clamped z15") << -89.9 << 10.0 << 15 << 17294 << 32767;
        QTest::newRow("latitude -90 clamped z5") << -90.0 << 10.0 << 5 << 16 << 31;
        QTest::newRow("zoom 0 asked is 1") << 51.5074 << -0.1278 << 0 << 0 << 0;
        QTest::newRow("zoom 25 asked is 19") << 51.5074 << -0.1278 << 25 << 261957 << 174339;
    }
    void tileOfPlace() {
        QFETCH(double, latitude_deg);
        QFETCH(double, longitude_deg);
        QFETCH(int, zoom);
        QFETCH(int, x);
        QFETCH(int, y);
        const TileKey key = TileMath::tileAt(GeoPoint{latitude_deg, longitude_deg}, zoom);
        QCOMPARE(key.zoom, TileMath::clampZoom(zoom));
        QCOMPARE(key.x, x);
        QCOMPARE(key.y, y);
    }

    void pixelAndPlaceRoundTrip_data() {
        QTest::addColumn<double>("latitude_deg");
        QTest::addColumn<double>("longitude_deg");
        QTest::newRow("London") << 51.5074 << -0.1278;
        QTest::newRow("Sydney") << -33.8688 << 151.2093;
        QTest::newRow("near the top edge") << 85.0 << -179.0;
        QTest::newRow("near the bottom edge") << -85.0 << 179.0;
    }
    void pixelAndPlaceRoundTrip() {
        QFETCH(double, latitude_deg);
        QFETCH(double, longitude_deg);
        for (int zoom = TileMath::kMinZoom; zoom <= TileMath::kMaxZoom; ++zoom) {
            const QPointF world_px = TileMath::worldPixel({latitude_deg, longitude_deg}, zoom);
            QVERIFY(world_px.x() >= 0 && world_px.x() < TileMath::worldSize_px(zoom));
            QVERIFY(world_px.y() >= 0 && world_px.y() <= TileMath::worldSize_px(zoom));
            const GeoPoint back = TileMath::geoPoint(world_px, zoom);
            QVERIFY2(std::abs(back.latitude_deg - latitude_deg) < 1e-7, qPrintable(QString::number(zoom)));
            QVERIFY2(std::abs(back.longitude_deg - longitude_deg) < 1e-7, qPrintable(QString::number(zoom)));
        }
    }

    void worldEdges() {
        QCOMPARE(TileMath::worldSize_px(1), 512.0);
        QCOMPARE(TileMath::worldSize_px(19), 256.0 * (1 << 19));
        QCOMPARE(TileMath::worldPixel({0, 0}, 3), QPointF(1024, 1024));
        QCOMPARE(TileMath::worldPixel({TileMath::kMaxLatitude_deg, -180}, 2).toPoint(), QPoint(0, 0));
        QCOMPARE(TileMath::worldPixel({90, 0}, 2).y(), 0.0);
        QCOMPARE(TileMath::worldPixel({-90, 0}, 2).y(), 1024.0);
        QVERIFY(std::abs(TileMath::geoPoint({0, -50}, 2).latitude_deg - TileMath::kMaxLatitude_deg) < 1e-8);
        // A pixel one world to the east is the same place.
        const GeoPoint wrapped = TileMath::geoPoint({1024 + 512, 512}, 2);
        QVERIFY(std::abs(wrapped.longitude_deg - 0) < 1e-9);
        // Nonsense stays on the map.
        const QPointF nan_px = TileMath::worldPixel({std::nan(""), std::nan("")}, 4);
        QVERIFY(std::isfinite(nan_px.x()) && std::isfinite(nan_px.y()));
    }

    void wrapping_data() {
        QTest::addColumn<qint64>("column");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("wrapped");
        QTest::newRow("inside") << qint64(5) << 3 << 5;
        QTest::newRow("one past the east edge") << qint64(8) << 3 << 0;
        QTest::newRow("one before the west edge") << qint64(-1) << 3 << 7;
        QTest::newRow("far west") << qint64(-17) << 3 << 7;
        QTest::newRow("huge") << qint64(1) << 19 << 1;
        QTest::newRow("beyond int") << (qint64(1) << 40) + 3 << 19 << 3;
    }
    void wrapping() {
        QFETCH(qint64, column);
        QFETCH(int, zoom);
        QFETCH(int, wrapped);
        QCOMPARE(TileMath::wrapTileX(column, zoom), wrapped);
    }

    void longitudes_data() {
        QTest::addColumn<double>("longitude_deg");
        QTest::addColumn<double>("wrapped_deg");
        QTest::newRow("inside") << 12.5 << 12.5;
        QTest::newRow("190") << 190.0 << -170.0;
        QTest::newRow("-190") << -190.0 << 170.0;
        QTest::newRow("180") << 180.0 << -180.0;
        QTest::newRow("540") << 540.0 << -180.0;
        QTest::newRow("infinite") << qInf() << 0.0;
    }
    void longitudes() {
        QFETCH(double, longitude_deg);
        QFETCH(double, wrapped_deg);
        QCOMPARE(TileMath::wrapLongitude(longitude_deg), wrapped_deg);
    }

    void boundsAcrossTheAntimeridian() {
        const auto across = TileMath::boundsOf({{10, 179.9}, {11, -179.9}, {10.5, 179.95}});
        QVERIFY(across);
        QVERIFY(std::abs(across->widthDeg() - 0.2) < 1e-9);
        QVERIFY(std::abs(across->west_deg - 179.9) < 1e-9);
        QCOMPARE(across->south_deg, 10.0);
        QCOMPARE(across->north_deg, 11.0);
        QVERIFY(std::abs(std::abs(across->centre().longitude_deg) - 180) < 1e-9);

        const auto plain = TileMath::boundsOf({{10, -10}, {11, 20}});
        QVERIFY(plain);
        QCOMPARE(plain->west_deg, -10.0);
        QCOMPARE(plain->east_deg, 20.0);
        QCOMPARE(plain->centre().longitude_deg, 5.0);

        QVERIFY(!TileMath::boundsOf({}));
    }

    void zoomThatFits_data() {
        QTest::addColumn<double>("south_deg");
        QTest::addColumn<double>("north_deg");
        QTest::addColumn<double>("west_deg");
        QTest::addColumn<double>("east_deg");
        QTest::addColumn<QSize>("viewport_px");
        QTest::addColumn<int>("zoom");
        // The whole world is 512 px at zoom 1.
        QTest::newRow("world") << -85.0 << 85.0 << -180.0 << 180.0 << QSize(512, 512) << 1;
        QTest::newRow("world in a small window") << -85.0 << 85.0 << -180.0 << 180.0 << QSize(100, 100) << 1;
        // 0.2° is 0.2/360*256*2^z px: 1137 px at 13, 569 at 12.
        QTest::newRow("0.2° wide, 800 px") << 10.0 << 10.01 << 179.9 << 180.1 << QSize(800, 600) << 12;
        QTest::newRow("0.2° wide, 1200 px") << 10.0 << 10.01 << 179.9 << 180.1 << QSize(1200, 600) << 13;
        // One tile at zoom 10 is 360/1024° wide.
        QTest::newRow("one tile z10") << 0.0 << 0.0 << 0.0 << 360.0 / 1024 << QSize(256, 256) << 10;
        QTest::newRow("a single place") << 10.0 << 10.0 << 5.0 << 5.0 << QSize(100, 100) << 19;
        // Tall rather than wide: the height decides.
        QTest::newRow("tall") << 0.0 << 40.0 << 0.0 << 0.1 << QSize(800, 300) << 3;
    }
    void zoomThatFits() {
        QFETCH(double, south_deg);
        QFETCH(double, north_deg);
        QFETCH(double, west_deg);
        QFETCH(double, east_deg);
        QFETCH(QSize, viewport_px);
        QFETCH(int, zoom);
        QCOMPARE(TileMath::zoomToFit({south_deg, north_deg, west_deg, east_deg}, viewport_px), zoom);
    }

    void fittedTrackIsInView_data() {
        QTest::addColumn<QList<double>>("coordinates"); // lat, lon pairs
        QTest::newRow("a city drive")
            << QList<double>{34.0507, -118.2527, 34.0612, -118.2400, 34.0580, -118.2300};
        QTest::newRow("across the antimeridian") << QList<double>{-16.8, 179.8, -16.9, -179.9, -17.0, -179.7};
        QTest::newRow("a parked car") << QList<double>{51.5, -0.12, 51.5, -0.12};
        QTest::newRow("pole to pole") << QList<double>{-89.0, 0.0, 89.0, 0.0};
    }
    void fittedTrackIsInView() {
        QFETCH(QList<double>, coordinates);
        std::vector<GeoPoint> track;
        for (qsizetype i = 0; i + 1 < coordinates.size(); i += 2)
            track.push_back({coordinates[i], coordinates[i + 1]});
        const QSize size_px(800, 600);
        const MapView view = MapRenderer::fitTrack(track, size_px);
        QVERIFY(view.zoom >= TileMath::kMinZoom && view.zoom <= MapRenderer::kMaxFitZoom);
        const QRectF inner(MapRenderer::kFitMargin_px - 1, MapRenderer::kFitMargin_px - 1,
                           size_px.width() - 2 * MapRenderer::kFitMargin_px + 2,
                           size_px.height() - 2 * MapRenderer::kFitMargin_px + 2);
        for (const GeoPoint& point : track) {
            const QPointF screen = MapRenderer::screenPoint(view, point);
            QVERIFY2(inner.contains(screen),
                     qPrintable(
                         QStringLiteral("%1,%2 at zoom %3").arg(screen.x()).arg(screen.y()).arg(view.zoom)));
        }
        // One zoom closer would not fit (unless the closest fitting zoom was reached).
        if (view.zoom < MapRenderer::kMaxFitZoom && view.zoom > TileMath::kMinZoom) {
            MapView closer = view;
            ++closer.zoom;
            bool all_inside = true;
            for (const GeoPoint& point : track)
                all_inside = all_inside && inner.contains(MapRenderer::screenPoint(closer, point));
            QVERIFY(!all_inside);
        }
    }

    void screenAndPlace() {
        const MapView view{{51.5074, -0.1278}, 12, QSize(640, 480)};
        QCOMPARE(MapRenderer::screenPoint(view, view.centre), QPointF(320, 240));
        const GeoPoint place = MapRenderer::geoPointAt(view, QPointF(100, 400));
        const QPointF back = MapRenderer::screenPoint(view, place);
        QVERIFY(std::abs(back.x() - 100) < 1e-6 && std::abs(back.y() - 400) < 1e-6);
    }
};

QTEST_GUILESS_MAIN(TestTileMath)
#include "tst_tile_math.moc"
