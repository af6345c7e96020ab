/*
 * Tests for the painter that draws a clip's telemetry over a video frame: a see-through readouts
 * panel and a square map with the track and a car marker. Each test builds telemetry in memory,
 * paints it over a picture where every pixel varies, and compares pixels before and after. The
 * painter reports where it draws through readoutRect, mapRect and carPoint, and the tests hold its
 * drawing to those rectangles. Map tiles come from a temporary folder or MBTiles file written to
 * match the view the painter will choose, so overlayMapView must pick the view the same way the
 * painter does.
 */
#include "MbTilesFixture.h"
#include "RoadPictures.h"

#include "export/ClipOverlayMap.h"
#include "export/ClipOverlayPainter.h"
#include "render/map/MapRenderer.h"
#include "render/map/TileMath.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace trevano;

namespace {

// Colour the car marker is expected to have; checks allow a tolerance, not an exact match.
const QColor kCarColour(0xd9, 0x30, 0x25);
// Fill of every fake tile, chosen to be far from both the car colour and the map's plain
// background so a tile pixel is easy to tell apart.
const QColor kTileColour(0x30, 0x90, 0xc0);

// A car driving east at 46.2° N for a minute, a fix a second.
Telemetry eastbound() {
    // Sixty-one fixes, 0 to 60 s, each 0.0005° further east, so the track spans 0.03° of longitude
    // at one latitude, a flat line on the map.
    Telemetry telemetry;
    for (std::uint32_t i = 0; i <= 60; ++i) {
        GpsFix fix;
        fix.time_ms = i * 1000;
        fix.latitude_deg = 46.2;
        fix.longitude_deg = 8.9 + i * 0.0005;
        fix.speed_mps = 15;
        // UTC steps in whole seconds from one fixed start, in step with time_ms.
        fix.utc_ms = 1797156000000LL + i * 1000;
        telemetry.fixes.push_back(fix);
        // Acceleration x rises 0.01 per second while y and z stay constant, so the readout values
        // change along the clip.
        telemetry.acceleration.push_back({i * 1000, 0.01 * i, 0.2, 1.0});
    }
    return telemetry;
}

// The same drive by a car that writes its own signals: turning right on Autosteer, braking.
Telemetry carDrive() {
    // Reuses the eastbound fixes, so the map and car position match the plain drive and only the
    // readout panel can differ.
    Telemetry telemetry = eastbound();
    for (std::uint32_t i = 0; i <= 60; ++i) {
        VehicleSignalSample sample;
        sample.time_ms = i * 1000;
        sample.speed_mps = 15;
        sample.accelerator_percent = 18;
        sample.steering_deg = 7.5;
        sample.blinker = BlinkerState::Right;
        // Braking starts at 20 s, the time most tests paint at, so the brake shows in the painted
        // frame.
        sample.brake = i >= 20 ? BrakeState::Applied : BrakeState::Released;
        sample.gear = VehicleGear::Drive;
        sample.autopilot = AutopilotState::Autosteer;
        telemetry.vehicle_signals.push_back(sample);
    }
    return telemetry;
}

// A picture with something in every pixel, so any drawing over it shows.
QImage busyPicture(QSize size) {
    // RGB32 so pixel() comparisons see colour only, and the channels change with x and y so almost
    // no painted pixel can match by chance.
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256);
    }
    return picture;
}

// Compares each of red, green and blue within the tolerance; alpha is ignored.
bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The share of the rectangle's pixels that differ between the two pictures.
double changedShare(const QImage& a, const QImage& b, const QRect& rect) {
    // QRect's right() and bottom() are inclusive, so the loops run to <= and cover exactly width ×
    // height pixels.
    int changed = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    // Widened to qint64 so a large rectangle's area cannot overflow int; max with 1 keeps an empty
    // rectangle from dividing by zero.
    return double(changed) / std::max<qint64>(1, qint64(rect.width()) * rect.height());
}

// Counts pixels that changed and lie in none of the given rectangles; zero means the painter drew
// nowhere else.
int changedOutside(const QImage& a, const QImage& b, const QList<QRect>& painted) {
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool inside = false;
            for (const QRect& rect : painted)
                inside = inside || rect.contains(x, y);
            if (!inside && a.pixel(x, y) != b.pixel(x, y))
                ++changed;
        }
    return changed;
}

QImage painted(ClipOverlayPainter& overlay, const QImage& picture, std::uint32_t clip_time_ms) {
    // Paints on a copy so the caller's picture stays untouched for the before-and-after
    // comparison.
    QImage result = picture;
    QPainter painter(&result);
    overlay.paint(painter, result.rect(), clip_time_ms);
    // Ends painting before returning, so the drawing is finished and the image is no longer a
    // paint device when it is copied out.
    painter.end();
    return result;
}

// The view the overlay's map of the telemetry is drawn at, in a picture of area.
MapView overlayMapView(const Telemetry& telemetry, const QRect& area) {
    // A painter with default options, used only to learn how big the map square will be in this
    // area.
    ClipOverlayPainter probe(telemetry, {});
    // The map is rendered at no less than kMinRenderSide_px a side, so a small square in a small
    // picture still uses the same view as the painter.
    const int side = std::max(probe.mapRect(area).width(), ClipOverlayMap::kMinRenderSide_px);
    std::vector<GeoPoint> track;
    for (const GpsFix& fix : telemetry.fixes)
        track.push_back({fix.latitude_deg, fix.longitude_deg});
    // fitTrack over every fix gives the centre and zoom; writeTiles needs these to cover what the
    // painter will request.
    return MapRenderer::fitTrack(track, QSize(side, side));
}

// The tiles around the view's centre, more than it shows.
QList<TileKey> tilesAround(const MapView& view) {
    // A 5 × 5 block of keys centred on the view's centre tile, 25 tiles, at the view's zoom.
    QList<TileKey> keys;
    const TileKey middle = TileMath::tileAt(view.centre, view.zoom);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            keys.append({view.zoom, middle.x + dx, middle.y + dy});
    return keys;
}

// A tile folder as the map's disk cache keeps it, every tile one colour.
void writeTiles(const QString& folder, const MapView& view) {
    // One tile image saved under every key, so any tile the view draws has the same colour.
    QImage tile(TileMath::kTileSize_px, TileMath::kTileSize_px, QImage::Format_RGB32);
    tile.fill(kTileColour);
    for (const TileKey& key : tilesAround(view)) {
        // Layout folder/zoom/x/y.png, the way the map's disk cache stores tiles.
        const QString dir = QStringLiteral("%1/%2/%3").arg(folder).arg(key.zoom).arg(key.x);
        // A failing QVERIFY in this helper records the failure and returns from the helper, not
        // from the calling test.
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(tile.save(QStringLiteral("%1/%2.png").arg(dir).arg(key.y)));
    }
}

} // namespace

class TestClipOverlayPainter : public QObject {
    Q_OBJECT

private slots:
    void paintsOnlyWhereItSays_data();
    void paintsOnlyWhereItSays();
    void carMovesAlongTheTrack();
    void tilesFromAFolder();
    void tilesFromAnMbTilesFile();
    void missingTilesGiveThePlainBackground();
    void hostileTelemetryDrawsDashes_data();
    void hostileTelemetryDrawsDashes();
    void aCarsSignalsTakeTwoMoreLines_data();
    void aCarsSignalsTakeTwoMoreLines();
    void savesSamples();
};

// Common frame sizes plus one taller than wide, where the map's square is limited by width instead
// of height.
void TestClipOverlayPainter::paintsOnlyWhereItSays_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("360p") << QSize(640, 360);
    QTest::newRow("720p") << QSize(1280, 720);
    QTest::newRow("1080p") << QSize(1920, 1080);
    QTest::newRow("narrow") << QSize(300, 400);
}

void TestClipOverlayPainter::paintsOnlyWhereItSays() {
    QFETCH(QSize, size);
    // No options, so no map tiles: the map shows its plain background.
    ClipOverlayPainter overlay(eastbound(), {});
    const QImage picture = busyPicture(size);
    // Painted at 20 s, when every series has a value, so the panel holds text and not dashes.
    const QImage result = painted(overlay, picture, 20000);
    const QRect readouts = overlay.readoutRect(picture.rect());
    const QRect map = overlay.mapRect(picture.rect());
    QVERIFY(picture.rect().contains(readouts));
    QVERIFY(picture.rect().contains(map));
    QVERIFY(!readouts.intersects(map));
    // Sizes follow the picture's height: readable at 360 lines, not huge at 1080.
    QVERIFY2(readouts.height() >= size.height() / 6 && readouts.height() <= size.height() / 2,
             qPrintable(QStringLiteral("%1 px high").arg(readouts.height())));
    // The shorter side sets the bound: at 1920 × 1080 the map must be at least 216 px wide, at 300
    // × 400 at least 60 px.
    QVERIFY(map.width() >= std::min(size.width(), size.height()) / 5);
    // The see-through ground covers the readouts' panel (only its rounded corners keep
    // the picture), the map its square.
    QVERIFY(changedShare(picture, result, readouts) > 0.97);
    QVERIFY(changedShare(picture, result, map) > 0.97);
    QCOMPARE(changedOutside(picture, result, {readouts, map}), 0);
    // The ground darkens but lets the picture through.
    const QPoint inside = readouts.topLeft() + QPoint(readouts.width() / 2, 2);
    // A pixel already close to black may not get measurably darker, so gray below 20 is accepted.
    QVERIFY(qGray(result.pixel(inside)) < qGray(picture.pixel(inside)) || qGray(picture.pixel(inside)) < 20);
}

void TestClipOverlayPainter::carMovesAlongTheTrack() {
    ClipOverlayPainter overlay(eastbound(), {});
    const QImage picture = busyPicture(QSize(1280, 720));
    const QRect area = picture.rect();
    const QRect map = overlay.mapRect(area);
    // carPoint is optional; it is empty when there is no place to put the car.
    const std::optional<QPointF> start = overlay.carPoint(area, 0);
    const std::optional<QPointF> middle = overlay.carPoint(area, 30000);
    const std::optional<QPointF> end = overlay.carPoint(area, 60000);
    QVERIFY(start && middle && end);
    // East is to the right, and the track is fitted in the map with its margin.
    QVERIFY(start->x() < middle->x() && middle->x() < end->x());
    // The latitude is the same all along, so start and end sit on one row within 1.5 px.
    QVERIFY(std::abs(start->y() - end->y()) < 1.5);
    // At 30 s the car is halfway along an evenly spaced track, and the fitted view centres the
    // track, so it lands within 3 px of the map's centre.
    QVERIFY(std::abs(middle->x() - map.center().x()) < 3);
    // At least 5 px between each end of the track and the map's edge.
    QVERIFY(start->x() > map.left() + 5 && end->x() < map.right() - 5);

    for (std::uint32_t time_ms : {0u, 30000u, 60000u}) {
        const QImage result = painted(overlay, picture, time_ms);
        const QPointF car = *overlay.carPoint(area, time_ms);
        // The marker's pixel at each time must be car-coloured within 40 per channel.
        QVERIFY2(
            near(result.pixelColor(car.toPoint()), kCarColour, 40),
            qPrintable(
                QStringLiteral("at %1 ms: %2").arg(time_ms).arg(result.pixelColor(car.toPoint()).name())));
        // Where the car was not, the track (blue) shows, not the car.
        const QPointF elsewhere = time_ms == 0 ? *end : *start;
        // Uses a wider tolerance than the positive check, so a track pixel that is merely reddish
        // still passes as not the car.
        QVERIFY(!near(result.pixelColor(elsewhere.toPoint()), kCarColour, 60));
    }
}

void TestClipOverlayPainter::tilesFromAFolder() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ClipOverlayOptions options;
    options.map_tiles = folder.path();
    const Telemetry telemetry = eastbound();
    const QRect area(0, 0, 1280, 720);
    writeTiles(folder.path(), overlayMapView(telemetry, area));
    // A listing taken before painting; the comparison below shows the painter wrote or removed
    // nothing.
    const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ClipOverlayPainter overlay(telemetry, options);
    // An empty tilesProblem means the tile source was opened without error.
    QVERIFY(overlay.tilesProblem().isEmpty());
    const QImage result = painted(overlay, busyPicture(area.size()), 10000);
    const QRect map = overlay.mapRect(area);
    // Above the track, inside the frame: the tile's colour.
    const QPoint above(map.center().x(), map.top() + map.height() / 5);
    // Tolerance 12 allows for scaling and the map's frame blending slightly into tile pixels.
    QVERIFY2(near(result.pixelColor(above), kTileColour, 12), qPrintable(result.pixelColor(above).name()));
    // The folder is only read.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestClipOverlayPainter::tilesFromAnMbTilesFile() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const Telemetry telemetry = eastbound();
    // A 1080-line area, so the tiles are taken from a larger map square than in the folder test.
    const QRect area(0, 0, 1920, 1080);
    QList<test::StoredTile> tiles;
    for (const TileKey& key : tilesAround(overlayMapView(telemetry, area)))
        tiles.append(
            {key.zoom, key.x, TileMath::tilesPerSide(key.zoom) - 1 - key.y, test::pngTileBytes(kTileColour)});
    ClipOverlayOptions options;
    // The extension is mixed case; the test passes only if the painter reads this path as an
    // MBTiles file, not as a folder.
    options.map_tiles = folder.filePath(QStringLiteral("area.MBTiles"));
    test::writeMbTiles(options.map_tiles, test::kMbTilesSchema, tiles);
    ClipOverlayPainter overlay(telemetry, options);
    QVERIFY2(overlay.tilesProblem().isEmpty(), qPrintable(overlay.tilesProblem()));
    const QImage result = painted(overlay, busyPicture(area.size()), 10000);
    const QRect map = overlay.mapRect(area);
    const QPoint above(map.center().x(), map.top() + map.height() / 5);
    QVERIFY2(near(result.pixelColor(above), kTileColour, 12), qPrintable(result.pixelColor(above).name()));
}

void TestClipOverlayPainter::missingTilesGiveThePlainBackground() {
    // A folder that is not there, an MBTiles file that is not there, and no tile source at all.
    for (const QString& tiles :
         {QStringLiteral("/nonexistent/tiles"), QStringLiteral("/nonexistent/map.mbtiles"), QString()}) {
        ClipOverlayOptions options;
        options.map_tiles = tiles;
        ClipOverlayPainter overlay(eastbound(), options);
        // A named but unreadable source reports a problem; an empty path means no tiles were asked
        // for and reports none.
        QCOMPARE(overlay.tilesProblem().isEmpty(), tiles.isEmpty());
        const QRect area(0, 0, 1280, 720);
        const QImage result = painted(overlay, busyPicture(area.size()), 10000);
        const QRect map = overlay.mapRect(area);
        // Offset 3 px from the tile-test point; whichever of background or grid lies there, one of
        // the two colours must match.
        const QPoint above(map.center().x() + 3, map.top() + map.height() / 5 + 3);
        const QColor colour = result.pixelColor(above);
        QVERIFY2(near(colour, MapRenderer::backgroundColour(), 10) ||
                     near(colour, MapRenderer::gridColour(), 10),
                 qPrintable(colour.name()));
    }
}

void TestClipOverlayPainter::hostileTelemetryDrawsDashes_data() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<Telemetry>("telemetry");
    // has_map is whether mapRect is non-empty; has_car is whether carPoint has a value at 0 ms.
    QTest::addColumn<bool>("has_map");
    QTest::addColumn<bool>("has_car");

    // No fixes and no samples at all: neither map nor car.
    QTest::newRow("no telemetry") << Telemetry() << false << false;
    Telemetry not_numbers;
    // Every number NaN while the fix is still marked valid.
    not_numbers.fixes.push_back({0, std::nullopt, nan, nan, nan, nan, nan, FixValidity::Valid});
    not_numbers.acceleration.push_back({0, nan, nan, nan});
    QTest::newRow("not numbers") << not_numbers << false << false;
    Telemetry off_the_globe;
    // Latitudes beyond ±90 and longitudes beyond ±180, including ±1e300, so no fix gives a place.
    off_the_globe.fixes.push_back({0, std::nullopt, 95, 190, std::nullopt, 3, 0, FixValidity::Valid});
    off_the_globe.fixes.push_back(
        {1000, std::nullopt, -1e300, 1e300, std::nullopt, 3, 0, FixValidity::Valid});
    QTest::newRow("off the globe") << off_the_globe << false << false;
    Telemetry single;
    // One good place with 1e308 in its last number; one fix is enough for both a map and a car.
    single.fixes.push_back({0, std::nullopt, 46.2, 8.9, std::nullopt, 3, 1e308, FixValidity::Valid});
    QTest::newRow("a single fix") << single << true << true;
    Telemetry poles;
    poles.fixes.push_back({0, std::nullopt, 90, -180, std::nullopt, 3, 0, FixValidity::Valid});
    poles.fixes.push_back({500, std::nullopt, -90, 180, std::nullopt, 3, 0, FixValidity::Valid});
    // The map's projection ends short of the poles: the track is drawn, the car is off it.
    QTest::newRow("pole to pole") << poles << true << false;
}

void TestClipOverlayPainter::hostileTelemetryDrawsDashes() {
    QFETCH(Telemetry, telemetry);
    QFETCH(bool, has_map);
    QFETCH(bool, has_car);
    // Default options, so the hostile rows are not mixed up with tile loading.
    ClipOverlayPainter overlay(telemetry, {});
    const QImage picture = busyPicture(QSize(640, 360));
    const QImage result = painted(overlay, picture, 0);
    const QRect readouts = overlay.readoutRect(picture.rect());
    // The panel is still drawn, with dashes, over more than 90% of its rectangle.
    QVERIFY(changedShare(picture, result, readouts) > 0.9);
    QCOMPARE(!overlay.mapRect(picture.rect()).isEmpty(), has_map);
    QCOMPARE(overlay.carPoint(picture.rect(), 0).has_value(), has_car);
    // Painting on and on through the whole clip and beyond stays quiet, on pictures of
    // any size.
    for (std::uint32_t time_ms : {1u, 999u, 5000u, 0xffffffffu})
        painted(overlay, picture, time_ms);
    // Degenerate frames, one pixel or only a few pixels in one direction; the painted copy keeps
    // its size.
    for (QSize size : {QSize(1, 1), QSize(16, 9), QSize(2, 900), QSize(900, 2)})
        QCOMPARE(painted(overlay, busyPicture(size), 0).size(), size);
    // A QPainter that was never begun, with an empty rectangle: paint must return without drawing.
    QPainter nowhere;
    overlay.paint(nowhere, QRect(), 0);
}

// The same sizes as paintsOnlyWhereItSays minus 720p, the two extremes and the tall frame.
void TestClipOverlayPainter::aCarsSignalsTakeTwoMoreLines_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("360p") << QSize(640, 360);
    QTest::newRow("1080p") << QSize(1920, 1080);
    QTest::newRow("narrow") << QSize(300, 400);
}

// A clip with a car's own signals: the readouts' panel grows by their two lines, under
// the g values, and stays clear of the map; nothing is painted elsewhere.
void TestClipOverlayPainter::aCarsSignalsTakeTwoMoreLines() {
    QFETCH(QSize, size);
    ClipOverlayPainter plain(eastbound(), {});
    ClipOverlayPainter car(carDrive(), {});
    const QImage picture = busyPicture(size);
    const QRect plain_readouts = plain.readoutRect(picture.rect());
    const QRect readouts = car.readoutRect(picture.rect());
    const QRect map = car.mapRect(picture.rect());
    // The panel grows downward only; its top-left corner stays where it was without signals.
    QCOMPARE(readouts.topLeft(), plain_readouts.topLeft());
    QVERIFY(readouts.width() >= plain_readouts.width());
    // Two lines of the value font: each a little more than a fifth of the plain panel.
    const int added_px = readouts.height() - plain_readouts.height();
    // With a plain panel of 90 px this accepts 31 to 59 px added.
    QVERIFY2(added_px > plain_readouts.height() / 3 && added_px < plain_readouts.height() * 2 / 3,
             qPrintable(QStringLiteral("%1 px added to %2").arg(added_px).arg(plain_readouts.height())));
    QVERIFY(picture.rect().contains(readouts));
    QVERIFY(!readouts.intersects(map));
    const QImage result = painted(car, picture, 20000);
    QCOMPARE(changedOutside(picture, result, {readouts, map}), 0);
    // The two lines are written: their strip differs from an empty panel's.
    const QRect lines(readouts.left(), plain_readouts.bottom() - plain_readouts.height() / 8,
                      readouts.width(), added_px);
    Telemetry silent = carDrive();
    for (VehicleSignalSample& sample : silent.vehicle_signals)
        sample.time_ms += 100000; // none at 20 s: dashes
    ClipOverlayPainter dashes(silent, {});
    // Over 1% of the strip differs between dashes and values, which shows the values are actually
    // written.
    QVERIFY(changedShare(painted(dashes, picture, 20000), result, lines) > 0.01);
}

// Samples to look at (not checked here): /tmp/x3/overlay_*.png.
void TestClipOverlayPainter::savesSamples() {
    // Skipped unless that environment variable is set, so normal runs write nothing to /tmp.
    if (qEnvironmentVariableIsEmpty("TREVANO_X3_SAMPLES"))
        QSKIP("Set TREVANO_X3_SAMPLES to write pictures to look at");
    QDir().mkpath(QStringLiteral("/tmp/x3"));
    QTemporaryDir folder;
    const Telemetry telemetry = eastbound();
    // Tiles are written for the 720-line view only, the one size below that uses them.
    writeTiles(folder.path(), overlayMapView(telemetry, QRect(0, 0, 1280, 720)));
    for (QSize size : {QSize(640, 360), QSize(1280, 720), QSize(1920, 1080)}) {
        ClipOverlayOptions options;
        // Only the 720-line pictures get tiles; the other sizes show the plain map background.
        if (size.height() == 720)
            options.map_tiles = folder.path();
        ClipOverlayPainter overlay(telemetry, options);
        QVERIFY(painted(overlay, test::demoRoadPicture(size), 25000)
                    .save(QStringLiteral("/tmp/x3/overlay_%1.png").arg(size.height())));
        // Each size is also written with the car's signals, for comparison with the plain panel.
        ClipOverlayPainter car(carDrive(), options);
        QVERIFY(painted(car, test::demoRoadPicture(size), 25000)
                    .save(QStringLiteral("/tmp/x3/overlay_car_%1.png").arg(size.height())));
    }
}

// QTEST_MAIN creates a QGuiApplication, which QPainter needs to draw text.
QTEST_MAIN(TestClipOverlayPainter)
#include "tst_clip_overlay_painter.moc"
