// The information page's map, through the page, its controller and the map widget, with
// tiles held in memory: the recording's track when it opens, the car moving along it while
// it plays, following the car and giving it up when the user drags the map, recordings
// without GPS, the recording's name shown literally, and the car drawn where it is.

#include "GpsRecordFixtures.h"
#include "SensorDisplayFixture.h"
#include "SensorGuiTestMain.h"

#include "core/common/DisplayName.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/SensorTrackExtractor.h"
#include "gui/map/MapWidget.h"
#include "render/map/MapRenderer.h"
#include "render/map/TileMath.h"
#include "ui_InfoPage.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimeZone>
#include <QToolButton>
#include <QToolTip>

#include <cmath>

Q_DECLARE_METATYPE(trevano::GeoPoint)
Q_DECLARE_METATYPE(trevano::GpsInfo)

using namespace trevano;
using test::SensorDisplayFixture;
using test::validFix;

namespace {

const QColor kTileColour(0x88, 0x99, 0x77);

// Every tile of every zoom around the places, in one plain colour, so the map shows no
// notice and anything drawn over the tiles stands out.
void fillTiles(MemoryTileSource& source, const std::vector<GeoPoint>& places) {
    QImage tile(TileMath::kTileSize_px, TileMath::kTileSize_px, QImage::Format_RGB32);
    tile.fill(kTileColour);
    for (int zoom = TileMath::kMinZoom; zoom <= TileMath::kMaxZoom; ++zoom) {
        const int n = TileMath::tilesPerSide(zoom);
        for (const GeoPoint& place : places) {
            const TileKey middle = TileMath::tileAt(place, zoom);
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    const int y = middle.y + dy;
                    if (y >= 0 && y < n)
                        source.insert(TileKey{zoom, TileMath::wrapTileX(middle.x + dx, zoom), y}, tile);
                }
        }
    }
}

GpsInfo fixWithCourse(uint32_t time_ms, double latitude, double longitude, float course_deg) {
    GpsInfo info = validFix(time_ms, latitude, longitude, 30);
    info.course = course_deg;
    return info;
}

QByteArray rmc(int second, char status, double latitude, double longitude, double course_deg) {
    return SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(
        QDateTime(QDate(2014, 5, 23), QTime(12, 35, second), QTimeZone::utc()), status, latitude, longitude,
        20.0, course_deg));
}

// A recording written by the program's own writer: a G-sensor sample and the RMC records.
QString writeRecording(const QString& path, const QList<QPair<uint32_t, QByteArray>>& gps_samples) {
    RecordingOptions options;
    options.video_tracks = {VideoTrackOptions{160, 120}};
    options.sensor_samples = {{0, SensorSampleEncoder::gSensor(191, 32, 127)}};
    for (const auto& [time_ms, sample] : gps_samples)
        options.sensor_samples.push_back({time_ms, sample});
    QString error;
    if (!RecordingWriter::writeFile(path, options, &error))
        return error;
    return {};
}

// Opens the recording as the main window does: the page names it, the sensor data is
// extracted, the controller is told.
bool openRecording(SensorDisplayFixture& f, const QString& path) {
    f.page.ui().lblInfo_CurrentFile->setText(DisplayName::singleLine(QFileInfo(path).fileName()));
    const SensorExtractionResult result = SensorTrackExtractor::extract(
        path, RecordingFileMode::TwoFile, DecimalCommaMode::Point, *f.data,
        [&f](const GSensorList& gsensor, const GpsList& gps) { f.controller->refreshCharts(gsensor, gps); });
    if (result.outcome != SensorExtractionOutcome::Extracted)
        return false;
    f.controller->recordingOpened();
    f.controller->resetLastShownSecond();
    return true;
}

// Opens a recording of the given GPS records (as decoded) on the page.
void openFixes(SensorDisplayFixture& f, GpsList gps, const QString& name = QStringLiteral("rec_1.mp4")) {
    f.data->gps = std::move(gps);
    f.data->timeline.build(f.data->gps);
    f.page.ui().lblInfo_CurrentFile->setText(name);
    f.controller->recordingOpened();
    f.controller->resetLastShownSecond();
}

bool near(GeoPoint a, GeoPoint b, double tolerance_deg = 1e-9) {
    return std::abs(a.latitude_deg - b.latitude_deg) <= tolerance_deg &&
           std::abs(a.longitude_deg - b.longitude_deg) <= tolerance_deg;
}

QString describe(GeoPoint point) {
    return QStringLiteral("%1, %2").arg(point.latitude_deg, 0, 'f', 7).arg(point.longitude_deg, 0, 'f', 7);
}

void sendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void drag(QWidget& widget, QPoint from, QPoint by) {
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 5; ++i)
        sendMouse(widget, QEvent::MouseMove, from + by * i / 5, Qt::NoButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
}

QColor colourAt(const QImage& image, QPointF point) {
    return image.pixelColor(int(std::floor(point.x())), int(std::floor(point.y())));
}

} // namespace

class TestInfoPageMap : public QObject {
    Q_OBJECT

private slots:
    // The whole track of valid fixes, in order, fitted to the map; the car at the first.
    void openingShowsTheTrack_data() {
        QTest::addColumn<GpsList>("gps");
        QTest::addColumn<QList<GeoPoint>>("track");
        QTest::newRow("all valid") << GpsList{validFix(1000, 37.5, -122.25), validFix(2000, 37.51, -122.24),
                                              validFix(3000, 37.52, -122.22)}
                                   << QList<GeoPoint>{{37.5, -122.25}, {37.51, -122.24}, {37.52, -122.22}};
        QTest::newRow("not valid and 0,0 left out")
            << GpsList{test::notValidFix(500),  validFix(1000, 0, 0),           validFix(2000, 37.5, -122.25),
                       test::notValidFix(3000), validFix(4000, 37.51, -122.24), validFix(5000, 0, 12.5)}
            << QList<GeoPoint>{{37.5, -122.25}, {37.51, -122.24}};
        QTest::newRow("one fix") << GpsList{test::notValidFix(500), validFix(1000, -33.86, 151.21)}
                                 << QList<GeoPoint>{{-33.86, 151.21}};
        QTest::newRow("across the antimeridian")
            << GpsList{validFix(1000, -17.8, 179.99), validFix(2000, -17.81, -179.99)}
            << QList<GeoPoint>{{-17.8, 179.99}, {-17.81, -179.99}};
    }
    void openingShowsTheTrack() {
        QFETCH(GpsList, gps);
        QFETCH(QList<GeoPoint>, track);
        SensorDisplayFixture f;
        MapWidget& map = f.controller->mapWidget();
        openFixes(f, gps);

        QVERIFY(!map.isHidden());
        QCOMPARE(map.tileSource(), static_cast<TileSource*>(&f.tiles));
        QCOMPARE(map.tracks().size(), size_t(1));
        const std::vector<GeoPoint>& points = map.tracks().front().points;
        QCOMPARE(QList<GeoPoint>(points.begin(), points.end()), track);
        QCOMPARE(map.tracks().front().name, QStringLiteral("rec_1.mp4"));
        // Fitted to the whole track.
        const MapView fitted = MapRenderer::fitTracks(map.tracks(), map.size());
        QCOMPARE(map.view().zoom, fitted.zoom);
        QVERIFY2(near(map.view().centre, fitted.centre), qPrintable(describe(map.view().centre)));
        for (const GeoPoint& point : points)
            QVERIFY(QRectF(QPointF(0, 0), QSizeF(map.size()))
                        .contains(MapRenderer::screenPoint(map.view(), point)));
        // The car at the first valid fix, and the map follows it.
        QVERIFY(map.marker());
        QCOMPARE(map.marker()->position, track.first());
        QVERIFY(map.followsMarker());
        QVERIFY(f.page.followButton()->isEnabled());
        QVERIFY(f.page.followButton()->isChecked());
    }

    // The same from a recording written and read back as the program reads it.
    void openingARecordingFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("rec_140523_123519_1.mp4"));
        const QString error = writeRecording(path, {{1050, rmc(1, 'A', 37.5, -122.25, 90)},
                                                    {2050, rmc(2, 'V', 0, 0, 0)},
                                                    {3050, rmc(3, 'A', 37.501, -122.249, 45)},
                                                    {4050, rmc(4, 'A', 37.502, -122.247, 45)}});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        SensorDisplayFixture f;
        QVERIFY(openRecording(f, path));
        const MapWidget& map = f.controller->mapWidget();
        QCOMPARE(map.tracks().size(), size_t(1));
        const std::vector<GeoPoint>& points = map.tracks().front().points;
        QCOMPARE(points.size(), size_t(3));
        const GeoPoint expected[] = {{37.5, -122.25}, {37.501, -122.249}, {37.502, -122.247}};
        for (size_t i = 0; i < 3; ++i)
            QVERIFY2(near(points[i], expected[i], 1e-5), qPrintable(describe(points[i])));
        QVERIFY(map.marker());
        QVERIFY(near(map.marker()->position, expected[0], 1e-5));
        QVERIFY(map.marker()->course_deg);
        QCOMPARE(*map.marker()->course_deg, 90.0);
        QCOMPARE(map.tracks().front().name, QStringLiteral("rec_140523_123519_1.mp4"));
    }

    // Each second played moves the car to its fix, pointing along its course, and the map
    // keeps it in the middle.
    void playbackMovesTheCar_data() {
        QTest::addColumn<float>("course");
        QTest::addColumn<bool>("has_course");
        QTest::newRow("east") << 90.0f << true;
        QTest::newRow("south-west") << 225.5f << true;
        QTest::newRow("no course") << 0.0f << false;
    }
    void playbackMovesTheCar() {
        QFETCH(float, course);
        QFETCH(bool, has_course);
        SensorDisplayFixture f;
        MapWidget& map = f.controller->mapWidget();
        openFixes(f, {fixWithCourse(1000, 48.1, 11.5, 10), fixWithCourse(2000, 48.11, 11.52, course),
                      fixWithCourse(3000, 48.13, 11.55, 30)});
        const MapView fitted = map.view();

        f.controller->trbarProgressChange(2300);
        QTRY_COMPARE(f.map_runs, 1);
        QVERIFY(map.marker());
        QCOMPARE(map.marker()->position, (GeoPoint{48.11, 11.52}));
        QCOMPARE(map.marker()->course_deg.has_value(), has_course);
        if (has_course)
            QCOMPARE(*map.marker()->course_deg, double(course));
        // Recentred on the car, at the zoom the fit chose.
        QCOMPARE(map.view().centre, (GeoPoint{48.11, 11.52}));
        QCOMPARE(map.view().zoom, fitted.zoom);

        f.controller->trbarProgressChange(3100);
        QTRY_COMPARE(f.map_runs, 2);
        QCOMPARE(map.marker()->position, (GeoPoint{48.13, 11.55}));
        QCOMPARE(*map.marker()->course_deg, 30.0);
        QCOMPARE(map.view().centre, (GeoPoint{48.13, 11.55}));

        // Stop: back to the start.
        f.controller->showRecordingStart();
        QCOMPARE(map.marker()->position, (GeoPoint{48.1, 11.5}));
        QCOMPARE(*map.marker()->course_deg, 10.0);
    }

    // Dragging the map ends following: the car still moves, the map stays where the user
    // put it. The follow button, or the next recording, takes it back up.
    void dragEndsFollowing() {
        SensorDisplayFixture f;
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        MapWidget& map = f.controller->mapWidget();
        QToolButton* follow = f.page.followButton();
        QCOMPARE(follow->objectName(), QStringLiteral("btnFollow"));
        QVERIFY(follow->isVisible());
        QVERIFY(map.rect().contains(follow->geometry()));
        const GpsList gps{validFix(1000, 48.1, 11.5), validFix(2000, 48.11, 11.52),
                          validFix(3000, 48.13, 11.55), validFix(4000, 48.14, 11.56)};
        openFixes(f, gps);
        f.controller->trbarProgressChange(1500);
        QTRY_COMPARE(f.map_runs, 1);
        QCOMPARE(map.view().centre, (GeoPoint{48.1, 11.5}));

        QSignalSpy follow_changed(&map, &MapWidget::followChanged);
        drag(map, QPoint(300, 120), QPoint(-60, 25));
        QVERIFY(!map.followsMarker());
        QCOMPARE(follow_changed.size(), 1);
        QVERIFY(!follow->isChecked());
        const GeoPoint dragged = map.view().centre;
        QVERIFY(!near(dragged, GeoPoint{48.1, 11.5}, 1e-6));

        f.controller->trbarProgressChange(2500);
        QTRY_COMPARE(f.map_runs, 2);
        QCOMPARE(map.marker()->position, (GeoPoint{48.11, 11.52}));
        QCOMPARE(map.view().centre, dragged);

        // The follow button brings the car back to the middle.
        QTest::mouseClick(follow, Qt::LeftButton);
        QVERIFY(map.followsMarker());
        QVERIFY(follow->isChecked());
        QCOMPARE(map.view().centre, (GeoPoint{48.11, 11.52}));
        f.controller->trbarProgressChange(3500);
        QTRY_COMPARE(f.map_runs, 3);
        QCOMPARE(map.view().centre, (GeoPoint{48.13, 11.55}));

        // Dragged again, then another recording is opened: it is followed.
        drag(map, QPoint(300, 120), QPoint(40, -30));
        QVERIFY(!map.followsMarker());
        openFixes(f, {validFix(1000, 52.5, 13.4), validFix(2000, 52.51, 13.41)});
        QVERIFY(map.followsMarker());
        QVERIFY(follow->isChecked());
        f.controller->trbarProgressChange(2500);
        QTRY_COMPARE(f.map_runs, 4);
        QCOMPARE(map.view().centre, (GeoPoint{52.51, 13.41}));
    }

    // Without a single valid fix there is no map: the plain "MAP" ground shows, with no
    // track and no car, also while it plays; the next recording with GPS brings it back.
    void recordingWithoutGps_data() {
        QTest::addColumn<GpsList>("gps");
        QTest::addColumn<bool>("gsensor");
        QTest::newRow("no sensor data") << GpsList{} << false;
        QTest::newRow("G-sensor only") << GpsList{} << true;
        QTest::newRow("receiver never locked")
            << GpsList{test::notValidFix(1000), test::notValidFix(2000)} << true;
        QTest::newRow("fixes at 0,0") << GpsList{validFix(1000, 0, 0), validFix(2000, 0, 0)} << true;
    }
    void recordingWithoutGps() {
        QFETCH(GpsList, gps);
        QFETCH(bool, gsensor);
        SensorDisplayFixture f;
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        MapWidget& map = f.controller->mapWidget();
        Ui::InfoPage& ui = f.page.ui();
        openFixes(f, {validFix(1000, 48.1, 11.5), validFix(2000, 48.11, 11.52)});
        QVERIFY(map.isVisible());

        if (gsensor)
            f.data->gsensor = {GSensorRecord{}};
        else
            f.data->gsensor.clear();
        openFixes(f, gps);
        QVERIFY(!map.isVisible());
        QVERIFY(ui.lblMap->isVisible());
        QVERIFY(map.tracks().empty());
        QVERIFY(!map.marker());
        QVERIFY(!f.page.followButton()->isEnabled());
        QCOMPARE(ui.lblNoSensorData->isVisible(), !gsensor);
        f.controller->trbarProgressChange(1500);
        f.controller->trbarProgressChange(2500);
        QCoreApplication::processEvents();
        QVERIFY(!map.marker());
        f.controller->showRecordingStart();
        QVERIFY(!map.marker());

        openFixes(f, {validFix(1000, 48.1, 11.5)});
        QVERIFY(map.isVisible());
        QCOMPARE(map.tracks().size(), size_t(1));
    }

    // The recording's name is shown as written in the track's tooltip, never as markup.
    void recordingNameShownLiterally() {
        QTemporaryDir folder;
        const QString name = QStringLiteral("<img src=x onerror=alert(1)>.MP4");
        const QString path = folder.filePath(name);
        const QString error = writeRecording(
            path, {{1050, rmc(1, 'A', 37.5, -122.25, 90)}, {2050, rmc(2, 'A', 37.51, -122.2, 90)}});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(QFileInfo::exists(path));
        SensorDisplayFixture f;
        fillTiles(f.tiles, {{37.5, -122.25}});
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        QVERIFY(openRecording(f, path));
        MapWidget& map = f.controller->mapWidget();
        QCOMPARE(map.tracks().front().name, name);
        const QString text = map.toolTipTextFor(0);
        QVERIFY(!text.contains(QStringLiteral("<img")));
        QTextDocument document;
        document.setHtml(text);
        QCOMPARE(document.toPlainText(), name);

        // Resting the pointer on the line shows it.
        const QPolygonF line = MapRenderer::screenLine(map.view(), map.tracks().front());
        QCOMPARE(line.size(), 2);
        const QPoint on_track = ((line[0] + line[1]) / 2).toPoint();
        QHelpEvent help(QEvent::ToolTip, on_track, map.mapToGlobal(on_track));
        QApplication::sendEvent(&map, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), text);
        QToolTip::hideText();
    }

    // The car is drawn at its place on the page's map, both on the screen and in the
    // picture the reports take, over the tiles (or the plain ground without any).
    void carDrawnAtItsPlace_data() {
        QTest::addColumn<bool>("with_tiles");
        QTest::newRow("tiles") << true;
        QTest::newRow("no tiles") << false;
    }
    void carDrawnAtItsPlace() {
        QFETCH(bool, with_tiles);
        SensorDisplayFixture f;
        const std::vector<GeoPoint> places{{45.4, 9.1}, {45.42, 9.13}, {45.45, 9.2}};
        if (with_tiles)
            fillTiles(f.tiles, places);
        else
            f.controller->setMapTileSource(nullptr);
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        MapWidget& map = f.controller->mapWidget();
        QCOMPARE(map.tileSource(),
                 with_tiles ? static_cast<TileSource*>(&f.tiles) : static_cast<TileSource*>(nullptr));
        openFixes(f, {validFix(1000, 45.4, 9.1), validFix(2000, 45.42, 9.13), validFix(3000, 45.45, 9.2)});
        f.controller->trbarProgressChange(2200);
        QTRY_COMPARE(f.map_runs, 1);
        // Pan away so the car is not simply in the middle.
        drag(map, QPoint(250, 110), QPoint(-70, 30));
        QVERIFY(!map.followsMarker());

        const QPointF car = MapRenderer::screenPoint(map.view(), GeoPoint{45.42, 9.13});
        QVERIFY(QRectF(QPointF(20, 20), QSizeF(map.size()) - QSizeF(40, 40)).contains(car));
        const QColor marker_colour = map.marker()->colour;
        const QImage on_screen = map.grab().toImage();
        const QImage picture = map.renderToImage(map.size());
        QCOMPARE(picture.size(), map.size());
        for (const QImage& image : {on_screen, picture}) {
            QCOMPARE(colourAt(image, car), marker_colour);
            // Well away from the car and the track: the ground.
            const QPointF corner(map.width() - 30, map.height() - 30);
            QVERIFY(colourAt(image, corner) != marker_colour);
            if (with_tiles)
                QCOMPARE(colourAt(image, corner), kTileColour);
        }
    }

    // A new tile source (the user chose other tiles) is drawn from at once.
    void followsTheTileSource() {
        SensorDisplayFixture f;
        MemoryTileSource other;
        QImage tile(TileMath::kTileSize_px, TileMath::kTileSize_px, QImage::Format_RGB32);
        tile.fill(QColor(0x20, 0x40, 0x60));
        openFixes(f, {validFix(1000, 45.4, 9.1), validFix(2000, 45.42, 9.13)});
        MapWidget& map = f.controller->mapWidget();
        const MapView view = map.view();
        const QPoint corner(20, map.height() - 20);
        const QPointF world = TileMath::worldPixel(view.centre, view.zoom) -
                              QPointF(map.width() / 2.0, map.height() / 2.0) + QPointF(corner) +
                              QPointF(0.5, 0.5);
        other.insert(TileMath::tileAt(world, view.zoom), tile);
        f.controller->setMapTileSource(&other);
        QCOMPARE(map.tileSource(), static_cast<TileSource*>(&other));
        QCOMPARE(map.renderToImage(map.size()).pixelColor(corner), QColor(0x20, 0x40, 0x60));
    }
};

TREVANO_SENSOR_GUI_TEST_MAIN(TestInfoPageMap)
#include "tst_info_page_map.moc"
