// The Road Track window: "View" writes trace.kml from the library and draws the same tracks
// on the map with the list of them beside it; pointing, clicking and double-clicking on
// tracks and entries, names shown as written, a library without tracks.

#include "../../core/library/LibraryFixture.h"

#include "core/common/DisplayName.h"
#include "core/library/KmlTraceWriter.h"
#include "core/library/Library.h"
#include "gui/library/TraceMapWindow.h"
#include "gui/map/MapWidget.h"
#include "render/map/MemoryTileSource.h"
#include "render/map/TileMath.h"

#include "ScriptedUserDialogs.h"

#include "ui_TraceMapWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>
#include <memory>
#include <set>

using namespace trevano;
using namespace trevano::test;

namespace {

// Returns an empty array when the file cannot be opened, so a missing trace.kml fails the
// comparison on its content.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A valid fix at a place given in degrees, as the recorder writes it (degrees and minutes).
QByteArray fixAt(double latitude_deg, double longitude_deg) {
    // Writes the magnitude as whole degrees zero-padded to degree_digits, then minutes as seven
    // characters with four decimals. For example, 37.5 gives 37 and 30 minutes, so "3730.0000",
    // and 127.01 with three digits gives "12700.6000". The sign is dropped here.
    auto text = [](double value_deg, int degree_digits) {
        const double magnitude = std::abs(value_deg);
        const int degrees = int(magnitude);
        const double minutes = (magnitude - degrees) * 60;
        return QStringLiteral("%1%2")
            .arg(degrees, degree_digits, 10, QLatin1Char('0'))
            .arg(minutes, 7, 'f', 4, QLatin1Char('0'))
            .toLatin1();
    };
    // The sign lives only in the hemisphere letter, because text() works on the absolute value.
    return validFix(text(latitude_deg, 2), latitude_deg < 0 ? 'S' : 'N', text(longitude_deg, 3),
                    longitude_deg < 0 ? 'W' : 'E', "10.0");
}

// Floors each coordinate to pick the pixel that holds the point: (10.7, 4.2) reads pixel (10, 4).
QColor pixel(const QImage& image, QPointF point) {
    return image.pixelColor(int(std::floor(point.x())), int(std::floor(point.y())));
}

// Sent straight to the widget with no button held, so its hover handling runs before this returns
// and the highlight can be read on the next line without a real cursor.
void sendMouseMove(QWidget& widget, QPoint position) {
    QMouseEvent event(QEvent::MouseMove, QPointF(position), QPointF(widget.mapToGlobal(position)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A bare Leave event, as when the pointer leaves the widget, so a test can check that the
// highlight is dropped.
void sendLeave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

// The rich text a tooltip holds, as the person reads it.
QString readAs(const QString& tooltip) {
    // Parses the tooltip as HTML and returns the plain text, so escaped markup such as "&lt;b&gt;"
    // reads back as "<b>".
    QTextDocument document;
    document.setHtml(tooltip);
    return document.toPlainText();
}

} // namespace

// Each slot builds its library in its own subfolder of dir_. dialogs_ is shared by every slot and
// keeps its messages, so tests clear it before the step they check.
class TestTraceMap : public QObject {
    Q_OBJECT
private slots:
    void viewDrawsEveryTrack();
    void opensWithItsTracksOrAHint_data();
    void opensWithItsTracksOrAHint();
    void missingLibrary();
    void libraryWithoutGpsKeepsEarlierTrace();
    void emptyLibraryShowsTheWorld();
    void traceFileThatCannotBeWrittenIsReported();
    void clickingAnEntryZoomsToItsTrack();
    void pointingAtAnEntryOrATrackHighlightsIt();
    void choosingATrackChoosesItsRecording_data();
    void choosingATrackChoosesItsRecording();
    void namesAreShownAsText_data();
    void namesAreShownAsText();
    void mapFollowsTheTileSource();

private:
    // A library of the recordings (name -> fixes) in a folder of its own.
    QString libraryOf(const QString& folder, const QList<QPair<QString, QList<QByteArray>>>& recordings);
    // The window over the library, shown, after "View" read it without a message.
    std::unique_ptr<TraceMapWindow> viewLibrary(const QString& data);
    // The entry's centre in the list viewport's coordinates, so events carrying it go to
    // lstTracks->viewport(), not to the list itself.
    static QPoint entryCentre(TraceMapWindow& window, int row);

    // Holds every library folder of the run and is removed with the test object.
    QTemporaryDir dir_;
    // Records every message the windows show. It is not reset between slots.
    ScriptedUserDialogs dialogs_;
    // The tile source handed to every window. mapFollowsTheTileSource swaps in a second one.
    MemoryTileSource tiles_;
};

QString TestTraceMap::libraryOf(const QString& folder,
                                const QList<QPair<QString, QList<QByteArray>>>& recordings) {
    // mkpath succeeds whether or not the folder already exists.
    const QString data = dir_.filePath(folder);
    QDir().mkpath(data);
    FakeRecordings fake;
    QList<BuildEntry> entries;
    // The builder gets the full name and the fake reader gets the last path part. So
    // "sub/<i>dir</i>/rec_<u>x</u>_1.mp4" keeps its folders in the library and still finds its
    // records under "rec_<u>x</u>_1.mp4".
    for (const auto& [name, records] : recordings) {
        // The fake reader finds records by what follows the path's last "/".
        fake.records_by_name[name.section('/', -1)] = records;
        entries << entry(name);
    }
    // The library is always blackbox.db inside the folder. The folder, not the file, is what
    // TraceMapWindow is given.
    LibraryBuilder(fake.reader()).build(QDir(data).filePath("blackbox.db"), entries);
    return data;
}

std::unique_ptr<TraceMapWindow> TestTraceMap::viewLibrary(const QString& data) {
    // The window is shown and exposed before View, so the map has its size when it fits the
    // tracks. Messages are cleared first, so only what View said is checked. On any failure this
    // returns nullptr, which callers reject with QVERIFY(window).
    auto window = std::make_unique<TraceMapWindow>(dialogs_, data, &tiles_);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    dialogs_.messages.clear();
    window->btnViewClick();
    if (!dialogs_.messages.isEmpty()) {
        qWarning("View said: %s", qPrintable(dialogs_.messageTexts().join(' ')));
        return nullptr;
    }
    return window;
}

// visualItemRect is in viewport coordinates, matching the events that entryCentre's callers send
// to the viewport.
QPoint TestTraceMap::entryCentre(TraceMapWindow& window, int row) {
    QListWidget& list = *window.ui().lstTracks;
    return list.visualItemRect(list.item(row)).center();
}

// Four recordings, but the ini one holds only a G-sensor record, so three tracks are expected,
// ordered by name: emg, evt, rec.
void TestTraceMap::viewDrawsEveryTrack() {
    const QString data =
        libraryOf(QStringLiteral("draws"),
                  {{"rec_141023_100000_1.mp4", {fixAt(37.5, 127.0), fixAt(37.51, 127.01)}},
                   {"evt_141023_110000_1.mp4", {fixAt(37.5167, 127.0167)}},
                   {"emg_141023_120000_1.mp4", {fixAt(37.4833, 126.9833), fixAt(37.4917, 126.9917)}},
                   {"ini_141023_130000_1.mp4", {gSensorRecord(127, 127, 127)}}});

    TraceMapWindow window(dialogs_, data, &tiles_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Road Track"));
    QVERIFY(window.isModal());
    MapWidget& map = *window.ui().wbrGoogleMap;
    QCOMPARE(map.objectName(), QStringLiteral("wbrGoogleMap"));
    // It opens with the library's tracks, without a word and without writing trace.kml.
    QTRY_COMPARE(int(map.tracks().size()), 3);
    QCOMPARE(window.ui().lstTracks->count(), 3);
    QCOMPARE(window.hintText(), QString());
    QVERIFY(!QFile::exists(window.kmlPath()));
    QVERIFY(dialogs_.messages.isEmpty());
    // The list at the left of the map.
    QVERIFY(window.ui().lstTracks->geometry().right() < map.geometry().left());
    QVERIFY(map.width() > window.ui().lstTracks->width());

    QSignalSpy shown(&window, &TraceMapWindow::traceShown);
    QTest::mouseClick(window.ui().btnView, Qt::LeftButton);
    QVERIFY(dialogs_.messages.isEmpty());
    QCOMPARE(shown.size(), 1);
    QVERIFY(QFile::exists(window.kmlPath()));
    QCOMPARE(window.ui().prgMakeDB->maximum(), 2);
    // The file holds the very tracks the map shows.
    const QList<RecordingTrack> written = Library::open(window.databasePath()).tracks();
    QCOMPARE(readFile(window.kmlPath()), KmlTraceWriter::document(written));

    // One track for each recording with a fix, in name order, each of its own colour.
    const QStringList names{"emg_141023_120000_1.mp4", "evt_141023_110000_1.mp4", "rec_141023_100000_1.mp4"};
    QCOMPARE(int(map.tracks().size()), 3);
    std::set<QRgb> colours;
    // written[i] and map.tracks()[i] are compared index by index, so the map must keep the
    // library's order.
    for (int i = 0; i < 3; ++i) {
        const MapTrack& track = map.tracks()[size_t(i)];
        QCOMPARE(track.name, names[i]);
        QCOMPARE(int(track.points.size()), int(written[i].points.size()));
        QCOMPARE(track.points.front().latitude_deg, written[i].points.front().latitude);
        QCOMPARE(track.points.front().longitude_deg, written[i].points.front().longitude);
        colours.insert(track.colour.rgb());
    }
    // Three distinct RGB values, one colour per track.
    QCOMPARE(int(colours.size()), 3);
    // The fixture puts each recording under /card/DCIM/. The paths follow the same name order as
    // the tracks.
    QCOMPARE(window.recordingPaths(),
             (std::vector<QString>{"/card/DCIM/emg_141023_120000_1.mp4", "/card/DCIM/evt_141023_110000_1.mp4",
                                   "/card/DCIM/rec_141023_100000_1.mp4"}));
    // The list: the same tracks in the same order, each with its time and its places.
    QListWidget& list = *window.ui().lstTracks;
    QCOMPARE(list.count(), 3);
    // The time comes from the name's stamp: 141023_120000 reads as 2014-10-23 12:00:00. A count of
    // one is singular: "1 point".
    QCOMPARE(list.item(0)->text(),
             QStringLiteral("emg_141023_120000_1.mp4\n2014-10-23 12:00:00 \u00b7 2 points"));
    QCOMPARE(list.item(1)->text(),
             QStringLiteral("evt_141023_110000_1.mp4\n2014-10-23 11:00:00 \u00b7 1 point"));
    QCOMPARE(list.item(2)->text().section('\n', 0, 0), names[2]);

    // Fitted around every place, each track drawn in its colour where its places are.
    const QRectF inner = QRectF(QPointF(0, 0), QSizeF(map.size())).adjusted(20, 20, -20, -20);
    // One grab serves every track: all colours are read from the same frame.
    const QImage image = map.grab().toImage();
    for (const MapTrack& track : map.tracks()) {
        QPointF sum;
        for (const GeoPoint& point : track.points) {
            QVERIFY(inner.contains(MapRenderer::screenPoint(map.view(), point)));
            // The mean of a track's screen points is the midpoint of a two-point track's segment,
            // or the place of evt's single point. Either way it lies on what is drawn for that
            // track.
            sum += MapRenderer::screenPoint(map.view(), point);
        }
        QCOMPARE(pixel(image, sum / double(track.points.size())), track.colour);
    }

    // Showing the window again reads the library again, with the progress back at 0.
    window.hide();
    window.show();
    QCOMPARE(window.ui().prgMakeDB->value(), 0);
    QTRY_COMPARE(int(map.tracks().size()), 3);
    QCOMPARE(list.count(), 3);
    QVERIFY(dialogs_.messages.isEmpty());
}

// Opened on a library without tracks, the window says why in the list's place, and
// nothing else: no message, no trace.kml.
void TestTraceMap::opensWithItsTracksOrAHint_data() {
    // library names the folder's content; hint is the expected start of the text shown in the
    // list's place.
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("hint");
    QTest::newRow("no library") << "none"
                                << "No library yet.";
    QTest::newRow("an empty library") << "empty"
                                      << "No GPS track in the library.";
    QTest::newRow("a library without GPS") << "g-sensor only"
                                           << "No GPS track in the library.";
}

void TestTraceMap::opensWithItsTracksOrAHint() {
    QFETCH(QString, library);
    QFETCH(QString, hint);
    // For "none" the folder stays empty, so there is no blackbox.db at all.
    QString data = dir_.filePath("hint-" + library);
    QDir().mkpath(data);
    if (library == QLatin1String("empty"))
        Library::createEmpty(QDir(data).filePath("blackbox.db"));
    else if (library == QLatin1String("g-sensor only"))
        data = libraryOf(QStringLiteral("hint-gsensor"),
                         {{"ini_141023_130000_1.mp4", {gSensorRecord(127, 127, 127)}}});
    dialogs_.messages.clear();
    TraceMapWindow window(dialogs_, data, &tiles_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // startsWith lets the hint carry more text after the given words. QTRY because the library is
    // read after show.
    QTRY_VERIFY2(window.hintText().startsWith(hint), qPrintable(window.hintText()));
    // The hint is a QLabel child of the list, found by its object name.
    QVERIFY(window.ui().lstTracks->findChild<QLabel*>(QStringLiteral("lblTracksHint"))->isVisible());
    QVERIFY(window.ui().wbrGoogleMap->tracks().empty());
    QVERIFY(dialogs_.messages.isEmpty());
    QVERIFY(!QFile::exists(window.kmlPath()));
    if (library == QLatin1String("none"))
        QVERIFY(!QFile::exists(QDir(data).filePath("blackbox.db")));
    // Saves a picture only when TREVANO_SCREENSHOT_DIR is set. Spaces in the row name become
    // dashes: "road-track-hint-g-sensor-only.png".
    if (const QString folder = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR"); !folder.isEmpty())
        window.grab().save(
            QDir(folder).filePath(QStringLiteral("road-track-hint-%1.png").arg(library).replace(' ', '-')));
}

// The window is never shown: View is called directly on a folder without blackbox.db.
void TestTraceMap::missingLibrary() {
    const QString data = dir_.filePath("missing");
    QDir().mkpath(data);
    TraceMapWindow window(dialogs_, data, &tiles_);
    dialogs_.messages.clear();
    window.btnViewClick();
    QCOMPARE(dialogs_.messageTexts(), QStringList{"blackbox.db does not exist. Click MakeDB to create it."});
    QVERIFY(!QFile::exists(window.kmlPath()));
    // Looking for the library must not create an empty one.
    QVERIFY(!QFile::exists(QDir(data).filePath("blackbox.db")));
    QVERIFY(window.ui().wbrGoogleMap->tracks().empty());
    QCOMPARE(window.ui().lstTracks->count(), 0);
}

// A trace.kml from an earlier View is planted before this View, which finds no GPS rows.
void TestTraceMap::libraryWithoutGpsKeepsEarlierTrace() {
    const QString data =
        libraryOf(QStringLiteral("nogps"), {{"ini_141023_130000_1.mp4", {gSensorRecord(127, 127, 127)}}});
    TraceMapWindow window(dialogs_, data, &tiles_);
    QFile earlier(window.kmlPath());
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    dialogs_.messages.clear();
    window.btnViewClick();
    QCOMPARE(dialogs_.messageTexts(), QStringList{"There are no rows in the database"});
    // The old file must come back unchanged, "earlier", not emptied or removed.
    QCOMPARE(readFile(window.kmlPath()), QByteArray("earlier"));
    QVERIFY(window.ui().wbrGoogleMap->tracks().empty());
    QCOMPARE(window.ui().lstTracks->count(), 0);
}

// A library that exists but holds no recordings.
void TestTraceMap::emptyLibraryShowsTheWorld() {
    const QString data = dir_.filePath("empty");
    QDir().mkpath(data);
    Library::createEmpty(QDir(data).filePath("blackbox.db"));
    TraceMapWindow window(dialogs_, data, &tiles_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    dialogs_.messages.clear();
    QSignalSpy chosen(&window, &TraceMapWindow::recordingChosen);
    window.btnViewClick();
    QCOMPARE(dialogs_.messageTexts(), QStringList{"There are no rows in the database"});
    QVERIFY(!QFile::exists(window.kmlPath()));
    MapWidget& map = *window.ui().wbrGoogleMap;
    QVERIFY(map.tracks().empty());
    QCOMPARE(window.ui().lstTracks->count(), 0);
    // The whole world, drawn: plain background at the corners, no track anywhere.
    QCOMPARE(map.view().zoom, 2);
    const QImage image = map.grab().toImage();
    QCOMPARE(image.size(), map.size());
    // Masking with 0xffffff compares only red, green and blue, ignoring alpha. The pixel is three
    // columns in from the right edge, at mid-height.
    QCOMPARE(image.pixelColor(map.width() - 3, map.height() / 2).rgb() & 0xffffff,
             MapRenderer::backgroundColour().rgb() & 0xffffff);
    // Nothing to click, hover or fit.
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(map.width() / 2, map.height() / 2));
    sendMouseMove(map, QPoint(map.width() / 2, map.height() / 2));
    map.fitTrack(0);
    map.fitTracks();
    QCOMPARE(map.view().zoom, 2);
    QCOMPARE(map.highlightedTrack(), std::nullopt);
    QCOMPARE(chosen.size(), 0);
    // Still open, because nothing was chosen.
    QVERIFY(window.isVisible());
}

// The library holds one drive, so the map has something to show even though the file cannot be
// written.
void TestTraceMap::traceFileThatCannotBeWrittenIsReported() {
    const QString data = libraryOf(QStringLiteral("unwritable"),
                                   {{"rec_141023_100000_1.mp4", {fixAt(46.0, 7.0), fixAt(46.1, 7.1)}}});
    TraceMapWindow window(dialogs_, data, &tiles_);
    // A folder where the file should go: it cannot be replaced by the file.
    QVERIFY(QDir().mkpath(window.kmlPath()));
    // A file inside makes the folder non-empty, so it cannot simply be removed and replaced by a
    // file.
    QVERIFY(QDir().mkpath(QDir(window.kmlPath()).filePath("inside")));
    dialogs_.messages.clear();
    window.btnViewClick();
    // Exactly one message: an Error that names trace.kml.
    QCOMPARE(dialogs_.messages.size(), 1);
    QCOMPARE(dialogs_.messages.first().kind, MessageKind::Error);
    QVERIFY2(dialogs_.messages.first().text.contains(QStringLiteral("trace.kml")),
             qPrintable(dialogs_.messages.first().text));
    // The folder is still there afterwards.
    QVERIFY(QFileInfo(window.kmlPath()).isDir());
    // The map needs no file: the track is shown all the same.
    QCOMPARE(int(window.ui().wbrGoogleMap->tracks().size()), 1);
    QCOMPARE(window.ui().lstTracks->count(), 1);
}

// Fitted together, the two drives need a low zoom: the test requires at most 6.
void TestTraceMap::clickingAnEntryZoomsToItsTrack() {
    // Two drives half a world apart: fitted together, each is a dot.
    const QList<QPair<QString, QList<QByteArray>>> drives{
        {"rec_141023_100000_1.mp4", {fixAt(37.50, 127.00), fixAt(37.51, 127.02), fixAt(37.52, 127.01)}},
        {"rec_141023_110000_1.mp4", {fixAt(48.85, 2.35), fixAt(48.86, 2.37)}}};
    const auto window = viewLibrary(libraryOf(QStringLiteral("far"), drives));
    QVERIFY(window);
    MapWidget& map = *window->ui().wbrGoogleMap;
    QCOMPARE(int(map.tracks().size()), 2);
    const int all_zoom = map.view().zoom;
    QVERIFY(all_zoom <= 6);

    QListWidget& list = *window->ui().lstTracks;
    // Row 1 first, then row 0, so the second click goes from one fitted track to another, not from
    // the overall view.
    for (const int row : {1, 0}) {
        // A fresh spy each pass, so each click must move the view itself.
        QSignalSpy moved(&map, &MapWidget::viewChanged);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, entryCentre(*window, row));
        QVERIFY(!moved.isEmpty());
        const std::vector<GeoPoint>& points = map.tracks()[size_t(row)].points;
        // boundsOf is optional and must hold a value for a track with points. The new centre must
        // fall inside the track's bounds.
        const std::optional<GeoBounds> bounds = TileMath::boundsOf(points);
        QVERIFY(bounds);
        const GeoPoint centre = map.view().centre;
        QVERIFY2(centre.latitude_deg >= bounds->south_deg && centre.latitude_deg <= bounds->north_deg,
                 qPrintable(QString::number(centre.latitude_deg)));
        QVERIFY2(centre.longitude_deg >= bounds->west_deg && centre.longitude_deg <= bounds->east_deg,
                 qPrintable(QString::number(centre.longitude_deg)));
        // Each zoom level doubles the scale, so more than 6 levels means over 64 times closer than
        // the all-tracks view.
        QVERIFY(map.view().zoom > all_zoom + 6);
        // The whole of it in view.
        for (const GeoPoint& point : points)
            QVERIFY(map.rect().contains(MapRenderer::screenPoint(map.view(), point).toPoint()));
        // Clicking is not choosing: the window stays.
        QVERIFY(window->isVisible());
    }
    // The track stays fitted when the map changes its size.
    const int track_zoom = map.view().zoom;
    // Halving the map must refit the last clicked track, row 0. QTRY because the refit follows the
    // resize.
    map.resize(map.size() / 2);
    QTRY_VERIFY(map.view().zoom < track_zoom);
    for (const GeoPoint& point : map.tracks()[0].points)
        QVERIFY(map.rect().contains(MapRenderer::screenPoint(map.view(), point).toPoint()));
}

// Both drives have the same two fixes, so their lines coincide. The later track is painted last
// and covers the first.
void TestTraceMap::pointingAtAnEntryOrATrackHighlightsIt() {
    // Two drives along the same road: the second is drawn over the first.
    const QList<QByteArray> road{fixAt(37.5, 127.00), fixAt(37.5, 127.02)};
    const auto window = viewLibrary(libraryOf(
        QStringLiteral("same_road"), {{"rec_141023_100000_1.mp4", road}, {"rec_141023_110000_1.mp4", road}}));
    QVERIFY(window);
    MapWidget& map = *window->ui().wbrGoogleMap;
    QListWidget& list = *window->ui().lstTracks;
    QCOMPARE(int(map.tracks().size()), 2);
    const QColor first = map.tracks()[0].colour;
    const QColor second = map.tracks()[1].colour;
    QVERIFY(first != second);
    const QPolygonF line = MapRenderer::screenLine(map.view(), map.tracks()[0]);
    QCOMPARE(line.size(), 2);
    // Both ends share latitude 37.5, so the line is level on screen to within half a pixel.
    QVERIFY(std::abs(line[0].y() - line[1].y()) < 0.5); // along a parallel: level on the map
    const QPointF middle = (line[0] + line[1]) / 2;
    // A pixel wholly inside the highlighted line's width and outside the plain line's.
    const double half_width_px = MapRenderer::highlightedWidth_px(map.tracks()[0]) / 2;
    // Rounds up from the highlighted line's top edge and adds 0.5, so the pixel lies wholly inside
    // the wide line. For example, middle.y 100.3 and half width 4 give ceil(96.3) + 0.5 = 97.5.
    // The next check keeps that pixel outside the plain line's half width.
    const QPointF beside(middle.x(), std::ceil(middle.y() - half_width_px) + 0.5);
    QVERIFY(middle.y() - beside.y() > map.tracks()[0].width_px / 2 + 0.5);

    QImage image = map.grab().toImage();
    QCOMPARE(map.highlightedTrack(), std::nullopt);
    QCOMPARE(pixel(image, middle), second);
    // With no highlight, the beside pixel shows neither track's colour.
    QVERIFY(pixel(image, beside) != first && pixel(image, beside) != second);

    // Pointing at the first entry brings the first track up, wider.
    sendMouseMove(*list.viewport(), entryCentre(*window, 0));
    QCOMPARE(map.highlightedTrack(), std::optional<int>(0));
    image = map.grab().toImage();
    QCOMPARE(pixel(image, middle), first);
    QCOMPARE(pixel(image, beside), first);
    sendMouseMove(*list.viewport(), entryCentre(*window, 1));
    QCOMPARE(map.highlightedTrack(), std::optional<int>(1));
    QCOMPARE(pixel(map.grab().toImage(), beside), second);
    // Below the entries, and out of the list: none.
    sendMouseMove(*list.viewport(), QPoint(10, list.viewport()->height() - 3));
    QCOMPARE(map.highlightedTrack(), std::nullopt);
    sendMouseMove(*list.viewport(), entryCentre(*window, 0));
    // A Leave right after hovering entry 0 must drop the highlight and restore the stacking, with
    // the second colour back on top.
    sendLeave(*list.viewport());
    QCOMPARE(map.highlightedTrack(), std::nullopt);
    QCOMPARE(pixel(map.grab().toImage(), middle), second);

    // Pointing at the road on the map highlights the track on top, and marks its entry.
    sendMouseMove(map, middle.toPoint());
    QCOMPARE(map.highlightedTrack(), std::optional<int>(1));
    QCOMPARE(list.item(1)->background().color().rgb(), map.tracks()[1].colour.rgb());
    QCOMPARE(list.item(0)->background().style(), Qt::NoBrush);
    // 40 px below the road is off every track, so both the highlight and the entry's fill go.
    sendMouseMove(map, (middle + QPointF(0, 40)).toPoint());
    QCOMPARE(map.highlightedTrack(), std::nullopt);
    QCOMPARE(list.item(1)->background().style(), Qt::NoBrush);
    sendMouseMove(map, middle.toPoint());
    sendLeave(map);
    QCOMPARE(map.highlightedTrack(), std::nullopt);
}

// The three ways, each of which must choose track 1 and close the window.
void TestTraceMap::choosingATrackChoosesItsRecording_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("click on the map") << QStringLiteral("map");
    QTest::newRow("double click on the entry") << QStringLiteral("list");
    QTest::newRow("return on the entry") << QStringLiteral("key");
}

void TestTraceMap::choosingATrackChoosesItsRecording() {
    QFETCH(QString, how);
    const QString data = libraryOf(QStringLiteral("choose_%1").arg(how),
                                   {{"rec_141023_100000_1.mp4", {fixAt(45.0, 7.0), fixAt(45.0, 7.1)}},
                                    {"rec_141023_110000_1.mp4", {fixAt(45.1, 7.0), fixAt(45.1, 7.1)}},
                                    {"rec_141023_120000_1.mp4", {fixAt(45.2, 7.0), fixAt(45.2, 7.1)}}});
    const auto window = viewLibrary(data);
    QVERIFY(window);
    MapWidget& map = *window->ui().wbrGoogleMap;
    QListWidget& list = *window->ui().lstTracks;
    QSignalSpy chosen(window.get(), &TraceMapWindow::recordingChosen);
    // Beside every track nothing is chosen.
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(map.width() - 5, map.height() - 30));
    QCOMPARE(chosen.size(), 0);
    if (how == "map") {
        // The midpoint of track 1's segment, which lies on that line only.
        const QPolygonF line = MapRenderer::screenLine(map.view(), map.tracks()[1]);
        QTest::mouseClick(&map, Qt::LeftButton, {}, ((line[0] + line[1]) / 2).toPoint());
    } else if (how == "list") {
        // As the system sends them: a click, then the second press as a double click.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, entryCentre(*window, 1));
        QCOMPARE(chosen.size(), 0);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, entryCentre(*window, 1));
    } else {
        // Focus and the current row must be set, so that Return reaches the list with entry 1 as
        // its target.
        list.setFocus();
        list.setCurrentRow(1);
        QTest::keyClick(&list, Qt::Key_Return);
    }
    QCOMPARE(chosen.size(), 1);
    // The chosen recording is reported by its full card path.
    QCOMPARE(chosen.first().first().toString(), QStringLiteral("/card/DCIM/rec_141023_110000_1.mp4"));
    // Closed, so the recording plays in view.
    QVERIFY(!window->isVisible());
    // Choosing closes the dialog as Accepted.
    QCOMPARE(window->result(), int(QDialog::Accepted));
}

// listed is the expected first line of the entry. The literal rows expect the name unchanged.
void TestTraceMap::namesAreShownAsText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("listed"); // the entry's first line
    auto literal = [](const char* tag, const QString& name) { QTest::newRow(tag) << name << name; };
    literal("img onerror", QStringLiteral("rec_<img src=x onerror=window.__pwned=1>_1.mp4"));
    literal("bold and script", QStringLiteral("rec_</script><script>alert(1)</script><b>bold</b>_1.mp4"));
    literal("entities", QStringLiteral("rec_&lt;img src=x&gt;&amp;_1.mp4"));
    literal("quotes", QStringLiteral("rec_\"it's\"_1.mp4"));
    literal("spaces kept", QStringLiteral("rec_a  b   c_1.mp4"));
    literal("in a folder", QStringLiteral("sub/<i>dir</i>/rec_<u>x</u>_1.mp4"));
    // Characters that would move or split the text are shown as escapes in the list.
    const QString separators = QStringLiteral("rec_") + QChar(0x2028) + QStringLiteral("x") + QChar(0x202e) +
                               QStringLiteral("_1.mp4");
    QTest::newRow("separator and override") << separators << DisplayName::singleLine(separators);
}

void TestTraceMap::namesAreShownAsText() {
    QFETCH(QString, name);
    QFETCH(QString, listed);
    // The data tag is part of the folder name, so each row builds its own library.
    const auto window = viewLibrary(libraryOf(QStringLiteral("names_%1").arg(QTest::currentDataTag()),
                                              {{name, {fixAt(45.0, 7.0), fixAt(45.05, 7.05)}}}));
    QVERIFY(window);
    MapWidget& map = *window->ui().wbrGoogleMap;
    QListWidget& list = *window->ui().lstTracks;
    QCOMPARE(int(map.tracks().size()), 1);
    QCOMPARE(map.tracks()[0].name, name);
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.item(0)->text().section('\n', 0, 0), listed);
    QVERIFY(listed != name || !listed.contains(QStringLiteral("\\u")));

    // The entry's tooltip and the track's read as the name itself, with no markup made of it.
    const QString tooltip = list.item(0)->toolTip();
    // The list entry and the map track share one tooltip text.
    QCOMPARE(tooltip, map.toolTipTextFor(0));
    QVERIFY(!tooltip.contains(QStringLiteral("<img")));
    QVERIFY(!tooltip.contains(QStringLiteral("<b>")));
    QVERIFY(!tooltip.contains(QStringLiteral("<script")));
    QVERIFY(!tooltip.contains(QStringLiteral("<i>")));
    // Literal rows read back exactly as the name. For the escaped row, only the plain "x" is
    // required to survive.
    if (listed == name)
        QCOMPARE(readAs(tooltip), name);
    else
        QVERIFY(readAs(tooltip).contains(QStringLiteral("x")));

    // Resting on the entry shows that tooltip.
    const QPoint on_entry = entryCentre(*window, 0);
    // A ToolTip help event at the entry's centre, with its global position, as the system sends
    // when the pointer rests there.
    QHelpEvent help(QEvent::ToolTip, on_entry, list.viewport()->mapToGlobal(on_entry));
    QApplication::sendEvent(list.viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tooltip);
    // Hidden and waited for, so that no tooltip is still showing when a later test starts.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestTraceMap::mapFollowsTheTileSource() {
    // Built over the root of dir_, which holds no blackbox.db.
    TraceMapWindow window(dialogs_, dir_.path(), &tiles_);
    QCOMPARE(window.ui().wbrGoogleMap->tileSource(), &tiles_);
    MemoryTileSource other;
    // Every tile of the world at the window's zoom in one colour.
    const int zoom = 2;
    // Fills every tile of the zoom-2 grid with one colour, so any pixel of the world view must
    // show it.
    for (int y = 0; y < TileMath::tilesPerSide(zoom); ++y)
        for (int x = 0; x < TileMath::tilesPerSide(zoom); ++x) {
            QImage tile(TileMath::kTileSize_px, TileMath::kTileSize_px, QImage::Format_RGB32);
            tile.fill(QColor(0x20, 0x80, 0xc0));
            other.insert({zoom, x, y}, tile);
        }
    // Swapping the source before show means the first paint already uses the new tiles.
    window.setTileSource(&other);
    QCOMPARE(window.ui().wbrGoogleMap->tileSource(), &other);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MapWidget& map = *window.ui().wbrGoogleMap;
    QCOMPARE(map.view().zoom, zoom);
    QCOMPARE(map.grab().toImage().pixelColor(map.width() / 2, map.height() / 2), QColor(0x20, 0x80, 0xc0));
    // nullptr detaches the map from any source.
    window.setTileSource(nullptr);
    QCOMPARE(window.ui().wbrGoogleMap->tileSource(), nullptr);
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TestTraceMap test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trace_map.moc"
