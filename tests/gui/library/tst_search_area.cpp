// "Search this area" on Road Track: a rectangle dragged on the map searches the library
// (file or server) for the recordings with a place inside it; the list and the map show
// theirs, the rectangle stays drawn, the map stays where it was, and a track's recording
// is found where this computer mounts the shared folder.

#include "FleetLibraryFixture.h"
#include "MouseDrag.h"
#include "PostgresCluster.h"
#include "ScriptedUserDialogs.h"

#include "gui/library/TraceMapWindow.h"
#include "gui/map/MapWidget.h"
#include "render/map/MemoryTileSource.h"

#include "ui_TraceMapWindow.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace trevano;
using namespace trevano::test;

Q_DECLARE_METATYPE(trevano::test::FleetStore)
Q_DECLARE_METATYPE(trevano::GeoBox)

namespace {

// A valid fix at a place given in degrees, as the recorder writes it (degrees and minutes).
QByteArray fixAt(double latitude_deg, double longitude_deg) {
    auto text = [](double value_deg, int degree_digits) {
        const double magnitude = std::abs(value_deg);
        const int degrees = int(magnitude);
        const double minutes = (magnitude - degrees) * 60;
        return QStringLiteral("%1%2")
            .arg(degrees, degree_digits, 10, QLatin1Char('0'))
            .arg(minutes, 7, 'f', 4, QLatin1Char('0'))
            .toLatin1();
    };
    return validFix(text(latitude_deg, 2), latitude_deg < 0 ? 'S' : 'N', text(longitude_deg, 3),
                    longitude_deg < 0 ? 'W' : 'E', "10.0");
}

// Seoul and Sydney for one vehicle; Busan for a second vehicle, under the same name as the
// Seoul recording (a file holds one vehicle: there Busan's recording is the first vehicle's).
QList<FleetRecording> recordings(FleetStore store) {
    const QString busan_vehicle =
        store == FleetStore::File ? QStringLiteral("car A") : QStringLiteral("car B");
    const QString busan_name = store == FleetStore::File ? QStringLiteral("emg_141025_100000_1.mp4")
                                                         : QStringLiteral("rec_141023_100000_1.mp4");
    return {{"car A", "rec_141023_100000_1.mp4", {fixAt(37.50, 127.00), fixAt(37.51, 127.01)}},
            {"car A", "evt_141024_100000_1.mp4", {fixAt(-33.75, 151.20)}},
            {busan_vehicle, busan_name, {fixAt(35.10, 129.04), fixAt(35.11, 129.05)}}};
}

} // namespace

class TestSearchArea : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void draggedRectangleFindsTheRecordingsInside_data();
    void draggedRectangleFindsTheRecordingsInside();
    void aClickDrawsNoAreaAndViewShowsEveryTrackAgain();

private:
    QString addressOf(FleetStore store) const { return store == FleetStore::File ? file_path_ : server_url_; }
    // The window over the library, shown, with every track read.
    std::unique_ptr<TraceMapWindow> openWindow(FleetStore store);

    QTemporaryDir dir_;
    std::unique_ptr<PostgresCluster> cluster_;
    QString file_path_;
    QString server_url_;
    ScriptedUserDialogs dialogs_;
    MemoryTileSource tiles_;
};

void TestSearchArea::initTestCase() {
    QVERIFY(dir_.isValid());
    file_path_ = dir_.filePath(QStringLiteral("blackbox.db"));
    QCOMPARE(buildFleetLibrary(file_path_, recordings(FleetStore::File)), QString());
    if (!PostgresCluster::available())
        return;
    cluster_ = std::make_unique<PostgresCluster>();
    QVERIFY2(cluster_->ok(), qPrintable(cluster_->error()));
    QCOMPARE(cluster_->createDatabase(QStringLiteral("fleet")), QString());
    server_url_ = cluster_->url(QStringLiteral("fleet"));
    QCOMPARE(buildFleetLibrary(server_url_, recordings(FleetStore::Server)), QString());
}

std::unique_ptr<TraceMapWindow> TestSearchArea::openWindow(FleetStore store) {
    auto window = std::make_unique<TraceMapWindow>(dialogs_, dir_.filePath(QStringLiteral("data")), &tiles_);
    QDir().mkpath(dir_.filePath(QStringLiteral("data")));
    // The card's folder, as the library holds it, is mounted elsewhere on this computer.
    window->setLibrary(addressOf(store),
                       LibraryPathMap(QList<LibraryPathMap::Rule>{{"/card", "/mnt/fleet-card"}}));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    if (!QTest::qWaitFor([&] { return window->ui().wbrGoogleMap->tracks().size() == 3; }, 10000)) {
        qWarning("tracks: %d, said: %s; %s", int(window->ui().wbrGoogleMap->tracks().size()),
                 qPrintable(window->hintText()), qPrintable(dialogs_.messageTexts().join(' ')));
        return nullptr;
    }
    return window;
}

void TestSearchArea::draggedRectangleFindsTheRecordingsInside_data() {
    QTest::addColumn<FleetStore>("store");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<GeoBox>("area"); // south, west, north, east
    QTest::addColumn<QStringList>("tracks");

    for (const FleetStore store : {FleetStore::File, FleetStore::Server}) {
        const bool server = store == FleetStore::Server;
        const QString seoul = server ? "car A/rec_141023_100000_1.mp4" : "rec_141023_100000_1.mp4";
        const QString sydney = server ? "car A/evt_141024_100000_1.mp4" : "evt_141024_100000_1.mp4";
        const QString busan = server ? "car B/rec_141023_100000_1.mp4" : "emg_141025_100000_1.mp4";
        const char* name = fleetStoreName(store);
        QTest::addRow("%s: Seoul", name)
            << store << 7 << GeoBox{37.2, 126.7, 37.8, 127.3} << QStringList{seoul};
        // The other vehicle's recording of the same name is told apart.
        QTest::addRow("%s: Busan", name)
            << store << 7 << GeoBox{34.8, 128.7, 35.4, 129.4} << QStringList{busan};
        QTest::addRow("%s: Korea", name) << store << 5 << GeoBox{34.0, 125.5, 38.5, 130.5}
                                         << (server ? QStringList{seoul, busan} : QStringList{busan, seoul});
        QTest::addRow("%s: Sydney", name)
            << store << 7 << GeoBox{-34.0, 151.0, -33.5, 151.5} << QStringList{sydney};
        QTest::addRow("%s: the sea between", name)
            << store << 4 << GeoBox{0.0, 140.0, 10.0, 150.0} << QStringList{};
        QTest::addRow("%s: the whole region", name)
            << store << 2 << GeoBox{-40.0, 115.0, 45.0, 160.0}
            << (server ? QStringList{sydney, seoul, busan} : QStringList{busan, sydney, seoul});
    }
}

void TestSearchArea::draggedRectangleFindsTheRecordingsInside() {
    QFETCH(FleetStore, store);
    QFETCH(int, zoom);
    QFETCH(GeoBox, area);
    QFETCH(QStringList, tracks);
    if (store == FleetStore::Server && !cluster_)
        QSKIP(qPrintable(PostgresCluster::missingReason()));
    dialogs_.messages.clear();
    const auto window = openWindow(store);
    QVERIFY(window);
    MapWidget& map = *window->ui().wbrGoogleMap;
    map.setZoom(zoom);
    map.setCentre({(area.north_deg + area.south_deg) / 2, (area.west_deg + area.east_deg) / 2});
    const MapView before = map.view();

    QTest::mouseClick(window->ui().btnSearchArea, Qt::LeftButton);
    QVERIFY(window->ui().btnSearchArea->isChecked());
    QCOMPARE(map.dragMode(), MapWidget::DragMode::SelectArea);
    QSignalSpy selected(&map, &MapWidget::areaSelected);
    const QPoint north_west = MapRenderer::screenPoint(before, {area.north_deg, area.west_deg}).toPoint();
    const QPoint south_east = MapRenderer::screenPoint(before, {area.south_deg, area.east_deg}).toPoint();
    QVERIFY(map.rect().contains(north_west) && map.rect().contains(south_east));
    // Dragged from its south-east corner to its north-west one: any two corners do.
    drag(map, south_east, north_west - south_east);
    QCOMPARE(selected.size(), 1);
    QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messageTexts().join(' ')));

    // The area is the dragged rectangle (to a pixel), drawn where it was dragged.
    QVERIFY(map.selectedArea());
    const GeoBox found = *map.selectedArea();
    const double pixel_deg = 360.0 / (256 << zoom);
    QVERIFY(std::abs(found.west_deg - area.west_deg) < 2 * pixel_deg);
    QVERIFY(std::abs(found.east_deg - area.east_deg) < 2 * pixel_deg);
    QVERIFY(found.north_deg > found.south_deg);
    QVERIFY(std::abs(found.north_deg - area.north_deg) < 2 * pixel_deg);
    QVERIFY(std::abs(found.south_deg - area.south_deg) < 2 * pixel_deg);
    // The map stayed where it was and pans again.
    QCOMPARE(map.view().zoom, before.zoom);
    QCOMPARE(map.view().centre, before.centre);
    QVERIFY(!window->ui().btnSearchArea->isChecked());
    QCOMPARE(map.dragMode(), MapWidget::DragMode::Pan);

    QStringList shown;
    for (const MapTrack& track : map.tracks())
        shown << track.name;
    QCOMPARE(shown, tracks);
    QCOMPARE(window->ui().lstTracks->count(), tracks.size());
    QCOMPARE(window->recordingPaths().size(), size_t(tracks.size()));
    for (const QString& path : window->recordingPaths())
        QVERIFY2(path.startsWith(QStringLiteral("/mnt/fleet-card/DCIM/")), qPrintable(path));
    const QString said = window->ui().lblSearchArea->text();
    if (tracks.isEmpty()) {
        QVERIFY2(said.startsWith(QStringLiteral("No recording has a place in this area.")), qPrintable(said));
        QVERIFY(!window->hintText().isEmpty());
    } else {
        QVERIFY2(said.startsWith(
                     tracks.size() == 1
                         ? QStringLiteral("1 recording with a place in this area.")
                         : QStringLiteral("%1 recordings with a place in this area.").arg(tracks.size())),
                 qPrintable(said));
    }
    if (store == FleetStore::Server && QByteArray(QTest::currentDataTag()).endsWith("Korea"))
        saveScreenshot(QStringLiteral("search-this-area"), *window);
}

void TestSearchArea::aClickDrawsNoAreaAndViewShowsEveryTrackAgain() {
    const auto window = openWindow(FleetStore::File);
    QVERIFY(window);
    MapWidget& map = *window->ui().wbrGoogleMap;
    QSignalSpy selected(&map, &MapWidget::areaSelected);
    window->ui().btnSearchArea->setChecked(true);
    // A click is no rectangle: nothing is searched, the mode stays.
    drag(map, QPoint(200, 200), QPoint(1, 1));
    QCOMPARE(selected.size(), 0);
    QVERIFY(!map.selectedArea());
    QVERIFY(window->ui().btnSearchArea->isChecked());
    QCOMPARE(int(map.tracks().size()), 3);

    map.setZoom(7);
    map.setCentre({37.5, 127.0});
    drag(map, MapRenderer::screenPoint(map.view(), {37.8, 126.7}).toPoint(), QPoint(60, 60));
    QCOMPARE(selected.size(), 1);
    QCOMPARE(int(map.tracks().size()), 1);
    // View: every track again, the rectangle gone.
    QTest::mouseClick(window->ui().btnView, Qt::LeftButton);
    QCOMPARE(int(map.tracks().size()), 3);
    QVERIFY(!map.selectedArea());
    QCOMPARE(window->ui().lblSearchArea->text(), QString());
}

QTEST_MAIN(TestSearchArea)
#include "tst_search_area.moc"
