/*
 * Tests MainWindowReportSource against a main window built for the test: flat-coloured view
 * widgets, a chart graphics view with a red button over it, a map widget over cyan tiles with a
 * track and a car, acceleration and time labels, and a speed display. These parts reach the source
 * through MainWindowReportParts, together with a position function and the app state. The tests
 * read back panel values, the view and chart pictures, and the map snapshot. The snapshot answers
 * through a callback after the current event, also while the window is hidden, and with a null
 * picture when the map widget is hidden.
 */
#include "gui/app/AppState.h"
#include "gui/map/MapWidget.h"
#include "gui/reports/MainWindowReportSource.h"
#include "gui/sensor/SensorDisplayController.h"
#include "render/map/MapRenderer.h"
#include "render/map/MemoryTileSource.h"
#include "render/map/TileMath.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLCDNumber>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace trevano;

namespace {

// A widget that paints one colour, standing in for a view or the chart.
class Swatch : public QWidget {
public:
    // The widget is resized to the given size, so the source's pictures of it have that size.
    Swatch(const QColor& colour, const QSize& size, QWidget* parent = nullptr)
        : QWidget(parent)
        , colour_(colour) {
        resize(size);
    }

protected:
    // The whole widget is filled, so any sampled pixel shows the colour.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), colour_);
    }

private:
    QColor colour_;
};

} // namespace

class TestMainWindowReportSource : public QObject {
    Q_OBJECT

private:
    // Every widget is a child of main, which the constructor sizes and shows before any test reads
    // from it.
    struct Window {
        QWidget main;
        Swatch* front = new Swatch(Qt::blue, QSize(500, 375), &main);
        Swatch* rear = new Swatch(Qt::green, QSize(320, 240), &main);
        // Like the chart strip: a graphics view whose plot is drawn by its viewport, with
        // the "Big Chart" button lying on it as a sibling.
        QGraphicsScene scene{QRectF(0, 0, 506, 45)};
        QGraphicsView* chart = new QGraphicsView(&scene, &main);
        QToolButton* big_chart = new QToolButton(&main);
        // The map over cyan tiles, with a track and the car.
        MemoryTileSource tiles;
        MapWidget* map = new MapWidget(&main);
        QLabel* gx = new QLabel(QStringLiteral("0.7087"), &main);
        QLabel* gy = new QLabel(QStringLiteral("-0.4252"), &main);
        QLabel* gz = new QLabel(QStringLiteral("0.0000"), &main);
        QLabel* time = new QLabel(QStringLiteral("2014-10-23 08:12:05"), &main);
        QLCDNumber* speed = new QLCDNumber(3, &main);
        AppState state;
        MainWindowReportSource source{
            MainWindowReportParts{*front, *rear, *gx, *gy, *gz, *time, *chart, map, speed,
                                  [] {
                                      // The position function returns a fixed point, which
                                      // panelValues reads back as latitude and longitude.
                                      return GpsSecondReadout::Position{37.525, -122.25};
                                  },
                                  state}};
        Window() {
            scene.setBackgroundBrush(Qt::white);
            chart->setFrameShape(QFrame::NoFrame);
            chart->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            chart->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            chart->setGeometry(0, 0, 506, 45);
            // The button lies over the chart from x 440 to 500 and is raised above it. Its red
            // background shows up if it gets into the chart picture, which viewsAndChartAsPainted
            // checks at x 470.
            big_chart->setGeometry(440, 5, 60, 30);
            big_chart->raise();
            big_chart->setStyleSheet(QStringLiteral("background: red"));
            // As the sensor display leaves it: 31 mph shown, the fix's knots beside it.
            speed->display(31);
            // The source reads the speed in knots from this property, not from the mph shown on
            // the display.
            speed->setProperty(SensorDisplayController::kSpeedKnotsProperty, 27.0);
            map->setGeometry(515, 400, 501, 223);
            map->setTileSource(&tiles);
            MapTrack track;
            track.points = {{37.52, -122.26}, {37.53, -122.24}};
            map->setTracks({track});
            // fitTracks sets the view that the tile keys below are derived from, so it must run
            // before map->view() is read.
            map->fitTracks();
            MapMarker car;
            car.position = {37.525, -122.25};
            map->setMarker(car);
            QImage tile(TileMath::kTileSize_px, TileMath::kTileSize_px, QImage::Format_RGB32);
            tile.fill(Qt::cyan);
            const MapView view = map->view();
            const TileKey middle = TileMath::tileAt(view.centre, view.zoom);
            // A block of 7 x 5 cyan tiles is put around the tile at the view's centre and zoom, so
            // the map's background is cyan wherever it is sampled.
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    tiles.insert(TileKey{view.zoom, middle.x + dx, middle.y + dy}, tile);
            main.resize(1018, 768);
            main.show();
        }
    };

private slots:
    // singleFileMode is read from AppState on each call, so changing the state changes the answer
    // without rebuilding the source.
    void panelValues() {
        Window w;
        const InformationPanelValues values = w.source.informationPanel();
        QCOMPARE(values.gx_text, QStringLiteral("0.7087"));
        QCOMPARE(values.gy_text, QStringLiteral("-0.4252"));
        QCOMPARE(values.gz_text, QStringLiteral("0.0000"));
        QCOMPARE(values.time_text, QStringLiteral("2014-10-23 08:12:05"));
        QCOMPARE(values.latitude, 37.525);
        QCOMPARE(values.longitude, -122.25);
        QCOMPARE(values.speed_knots, std::optional<double>(27.0));
        QVERIFY(!w.source.singleFileMode());
        w.state.single_file_mode = true;
        QVERIFY(w.source.singleFileMode());
    }

    void viewsAndChartAsPainted() {
        Window w;
        const QImage front = w.source.frontViewPicture();
        QCOMPARE(front.size(), QSize(500, 375));
        QCOMPARE(QColor(front.pixel(250, 180)), QColor(Qt::blue));
        // Another window covering the view does not get into the picture.
        Swatch cover(Qt::magenta, QSize(300, 300));
        cover.show();
        QCOMPARE(QColor(w.source.rearViewPicture().pixel(10, 10)), QColor(Qt::green));
        QCOMPARE(w.source.frontViewSize(), QSize(500, 375));
        const QImage chart = w.source.gSensorChartPicture();
        QCOMPARE(chart.size(), QSize(506, 45));
        // The plot itself, without the button lying on the chart.
        QCOMPARE(QColor(chart.pixel(100, 20)), QColor(Qt::white));
        QCOMPARE(QColor(chart.pixel(470, 20)), QColor(Qt::white));
    }

    // Three cases are run in order: the map shown, the main window hidden, and the map widget
    // hidden.
    void mapSnapshotLaterOrFailure() {
        Window w;
        QImage map;
        bool called = false;
        w.source.mapSnapshot([&](const QImage& picture) {
            called = true;
            map = picture;
        });
        // The callback is not run before mapSnapshot returns. It runs once events are processed.
        QVERIFY(!called); // answered after the current event
        QTRY_VERIFY(called);
        QCOMPARE(map.size(), QSize(501, 223));
        QCOMPARE(QColor(map.pixel(5, 215)), QColor(Qt::cyan));
        // The car where the map draws it.
        const QPointF car = MapRenderer::screenPoint(w.map->view(), w.map->marker()->position);
        // The car's pixel is found with the renderer's screenPoint for the map's view, so the
        // snapshot uses the same view as the widget.
        QCOMPARE(map.pixelColor(car.toPoint()), w.map->marker()->colour);

        // Drawn also while the window is not shown (minimised, or another page in front).
        w.main.hide();
        called = false;
        map = QImage();
        w.source.mapSnapshot([&](const QImage& picture) {
            called = true;
            map = picture;
        });
        QVERIFY(!called);
        QTRY_VERIFY(called);
        QCOMPARE(map.size(), QSize(501, 223));
        QCOMPARE(map.pixelColor(car.toPoint()), w.map->marker()->colour);
        QCOMPARE(QColor(map.pixel(5, 215)), QColor(Qt::cyan));

        // No map (a recording without GPS): a failure, a null picture.
        w.map->hide();
        called = false;
        w.source.mapSnapshot([&](const QImage& picture) {
            called = true;
            map = picture;
        });
        QTRY_VERIFY(called);
        QVERIFY(map.isNull());
    }
};

QTEST_MAIN(TestMainWindowReportSource)
#include "tst_main_window_report_source.moc"
