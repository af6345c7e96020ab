#include "GpsRecordFixtures.h"
#include "SensorDisplayFixture.h"
#include "SensorGuiTestMain.h"
#include "WebPageScripts.h"

#include "gui/sensor/MapPageBridge.h"
#include "ui_InfoPage.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <limits>

using namespace trevano;

namespace {

using test::evaluate;
using test::imageErrorsHandled;

QList<double> numbers(const QVariant& value) {
    QList<double> list;
    for (const QVariant& item : value.toList())
        list << item.toDouble();
    return list;
}

// Every script planted below sets this marker (or the title) if it ever runs.
const char* const kMarkerUntouched = "typeof window.__pwned === 'undefined' && document.title === 'Qora'";

// Hands a value to the page through the bridge and returns what the page received.
QVariant handOver(MapPageBridge& bridge, const QString& function, const QJsonArray& arguments) {
    QVariant result;
    bool done = false;
    bridge.call(function, arguments, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        qWarning("no answer from the page for %s", qPrintable(function));
    return result;
}

bool loadPage(QWebEngineView& view, MapPageBridge& bridge) {
    QSignalSpy ready(&bridge, &MapPageBridge::pageReady);
    bridge.load(MapPageBridge::pageUrl(test::programDir()));
    view.resize(501, 223);
    view.show();
    return ready.wait(20000);
}

} // namespace

class TestMapPage : public QObject {
    Q_OBJECT
private slots:
    void scriptsWriteNumbersWithAPoint() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(MapPageBridge::markerMoveScript(37.5, 127.0), QStringLiteral("marker_move(37.5, 127);"));
        QCOMPARE(MapPageBridge::markerInitScript(-25.363882, 131.044922),
                 QStringLiteral("marker_init(-25.363882, 131.044922);"));
        const GpsInfo not_valid = test::notValidFix(500);
        QCOMPARE(
            MapPageBridge::trackShowScript({test::validFix(0, 1.25, 2.5), not_valid,
                                            test::validFix(1000, 0, 0), test::validFix(2000, 1.5, 2.75)}),
            QStringLiteral("track_show([[1.25,2.5],[1.5,2.75]]);"));
        QLocale::setDefault(QLocale::c());
    }

    void callsWriteEveryValueAsJson() {
        QCOMPARE(
            MapPageBridge::callScript(u"marker_move", {QStringLiteral("1'); window.__pwned = 1; ('"), 2}),
            QStringLiteral("marker_move(\"1'); window.__pwned = 1; ('\", 2);"));
        QCOMPARE(MapPageBridge::callScript(u"f", {QStringLiteral("a\"b\\c</script>") + QChar(0x2028) +
                                                  QChar(0x2029) + QChar('\n')}),
                 QStringLiteral("f(\"a\\\"b\\\\c</script>\\u2028\\u2029\\n\");"));
        QCOMPARE(MapPageBridge::callScript(u"f", {std::numeric_limits<double>::quiet_NaN(), QJsonValue()}),
                 QStringLiteral("f(null, null);"));
        // Only a function name is written as it is.
        QTest::ignoreMessage(QtWarningMsg, "not a script function name: alert(1);f");
        QCOMPARE(MapPageBridge::callScript(u"alert(1);f", {}), QString());
    }

    void valuesReachThePageLiterally_data() { test::addPlantedScripts("text"); }

    void valuesReachThePageLiterally() {
        QFETCH(QString, text);
        QWebEngineView view;
        MapPageBridge bridge(view.page());
        QVERIFY(loadPage(view, bridge));
        // The page receives exactly the string, as a string.
        QCOMPARE(handOver(bridge, QStringLiteral("String"), {text}).toString(), text);
        // Shown as the page shows text, it stays text.
        QCOMPARE(handOver(bridge, QStringLiteral("document.body.insertAdjacentText"),
                          {QStringLiteral("beforeend"), text}),
                 QVariant());
        QVERIFY(evaluate(*view.page(), "document.body.textContent").toString().endsWith(text));
        // A page function given it where it expects numbers ignores it.
        bridge.markerMove(37.5, 127.0);
        handOver(bridge, QStringLiteral("marker_move"), {text, text});
        QCOMPARE(numbers(evaluate(*view.page(), "marker_position()")), (QList<double>{37.5, 127.0}));
        QVERIFY(imageErrorsHandled(*view.page()));
        QVERIFY(evaluate(*view.page(), kMarkerUntouched).toBool());
    }

    void pageRunsNoInlineScriptAndReadsNoFile() {
        QWebEngineView view;
        MapPageBridge bridge(view.page());
        QVERIFY(loadPage(view, bridge));
        QVERIFY(test::allowsOnlyOwnScripts(*view.page()));
        test::plantInlineScripts(*view.page());
        QVERIFY(imageErrorsHandled(*view.page()));
        QTRY_COMPARE(evaluate(*view.page(), "window.__violations.length").toInt(), 2);
        QVERIFY(evaluate(*view.page(), kMarkerUntouched).toBool());
        // A script of the page cannot read a file, not even the page beside it.
        const QString read_page =
            QStringLiteral("(function () { try { var request = new XMLHttpRequest();"
                           " request.open('GET', '%1', false); request.send();"
                           " return 'read ' + request.responseText.length; }"
                           " catch (error) { return 'refused'; } })()")
                .arg(MapPageBridge::pageUrl(test::programDir()).toString(QUrl::FullyEncoded));
        QCOMPARE(evaluate(*view.page(), read_page).toString(), QStringLiteral("refused"));
    }

    void pageCannotNavigateAway() {
        QWebEngineView view;
        MapPageBridge bridge(view.page());
        QVERIFY(loadPage(view, bridge));
        const QUrl page = view.url();
        QSignalSpy failed(&bridge, &MapPageBridge::pageFailed);
        QTemporaryDir elsewhere;
        QFile other(elsewhere.filePath("other.html"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("<title>other</title>");
        other.close();
        evaluate(*view.page(), QStringLiteral("location.href = '%1'; true")
                                   .arg(QUrl::fromLocalFile(other.fileName()).toString(QUrl::FullyEncoded)));
        evaluate(*view.page(), "document.querySelector('.leaflet-control-attribution a').click(); true");
        QTest::qWait(1000);
        QCOMPARE(view.url(), page);
        QCOMPARE(failed.count(), 0);
        QVERIFY(bridge.isReady());
        QCOMPARE(evaluate(*view.page(), "document.title").toString(), QStringLiteral("Qora"));
        QVERIFY(evaluate(*view.page(), "map_ready()").toBool());
    }

    void markerMovesAndReadsBack() {
        QWebEngineView view;
        MapPageBridge bridge(view.page());
        // A call made before the page has loaded is kept and run once it has.
        bridge.markerMove(10.0, 20.0);
        QVERIFY(loadPage(view, bridge));
        QCOMPARE(evaluate(*view.page(), "map_ready()").toBool(), true);
        QCOMPARE(evaluate(*view.page(), "document.title").toString(), QStringLiteral("Qora"));
        QCOMPARE(numbers(evaluate(*view.page(), "marker_position()")), (QList<double>{10.0, 20.0}));

        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        bridge.markerMove(37.5, 127.0);
        QCOMPARE(numbers(evaluate(*view.page(), "marker_position()")), (QList<double>{37.5, 127.0}));
        const QList<double> centre =
            numbers(evaluate(*view.page(), "[map.getCenter().lat, map.getCenter().lng, map.getZoom()]"));
        QCOMPARE(centre.size(), 3);
        QVERIFY(qAbs(centre[0] - 37.5) < 1e-6 && qAbs(centre[1] - 127.0) < 1e-6);
        QCOMPARE(centre[2], 16.0);
        QLocale::setDefault(QLocale::c());

        // marker_init centres the map and leaves the marker where it is.
        bridge.markerInit(-25.363882, 131.044922);
        QCOMPARE(numbers(evaluate(*view.page(), "marker_position()")), (QList<double>{37.5, 127.0}));
        QVERIFY(qAbs(evaluate(*view.page(), "map.getCenter().lat").toDouble() + 25.363882) < 1e-6);

        // Values that are no coordinates are ignored by the page.
        evaluate(*view.page(), "marker_move(NaN, 400)");
        QCOMPARE(numbers(evaluate(*view.page(), "marker_position()")), (QList<double>{37.5, 127.0}));
    }

    void startsAtTheDocumentedPlace() {
        QWebEngineView view;
        MapPageBridge bridge(view.page());
        QVERIFY(loadPage(view, bridge));
        QCOMPARE(numbers(evaluate(*view.page(), "marker_position()")),
                 (QList<double>{-25.363882, 131.044922}));
        QCOMPARE(evaluate(*view.page(), "map.getZoom()").toInt(), 16);
        // One marker on the map.
        QCOMPARE(evaluate(*view.page(), "document.querySelectorAll('.leaflet-marker-icon').length").toInt(),
                 1);
        QCOMPARE(evaluate(*view.page(), "track_point_count()").toInt(), 0);
    }

    void trackIsDrawnAndReplaced() {
        QWebEngineView view;
        MapPageBridge bridge(view.page());
        QVERIFY(loadPage(view, bridge));
        bridge.showTrack({test::validFix(0, 37.50, 127.00), test::validFix(1000, 37.501, 127.001),
                          test::validFix(2000, 37.502, 127.002)});
        QCOMPARE(evaluate(*view.page(), "track_point_count()").toInt(), 3);
        QCOMPARE(
            evaluate(*view.page(), "document.querySelectorAll('.leaflet-overlay-pane path').length").toInt(),
            1);
        bridge.showTrack({test::validFix(0, 1.0, 2.0), test::validFix(1000, 1.1, 2.1)});
        QCOMPARE(evaluate(*view.page(), "track_point_count()").toInt(), 2);
        bridge.clearTrack();
        QCOMPARE(evaluate(*view.page(), "track_point_count()").toInt(), 0);
    }

    void missingPageLeavesThePlainMapGround() {
        test::SensorDisplayFixture f(/*map_enabled=*/true);
        QTemporaryDir empty;
        f.controller = std::make_unique<SensorDisplayController>(
            SensorDisplayServices{f.page, f.skin, f.state, f.dialogs, *f.data, f.display_update, f.map_update,
                                  &f.speed, &f.chart_big, empty.path()});
        QSignalSpy failed(f.controller->mapBridge(), &MapPageBridge::pageFailed);
        f.page.show();
        f.controller->initializeMap();
        QVERIFY(failed.wait(20000));
        QVERIFY(!f.page.ui().wbrGoogleMap->isVisible());
        QVERIFY(f.page.ui().lblMap->isVisible());
    }

    void perSecondDisplayMovesTheMarkerOnTheInformationPage() {
        test::SensorDisplayFixture f(/*map_enabled=*/true);
        f.data->gps = {test::validFix(1000, 37.5, 127.0), test::validFix(2000, 37.51, 127.01)};
        f.data->timeline.build(f.data->gps);
        QSignalSpy ready(f.controller->mapBridge(), &MapPageBridge::pageReady);
        f.page.show();
        f.controller->initializeMap();
        QVERIFY(f.page.ui().wbrGoogleMap->isVisible());
        QVERIFY(ready.wait(20000));
        f.controller->recordingOpened();
        QWebEnginePage& page = *f.page.ui().wbrGoogleMap->page();
        QTRY_COMPARE(evaluate(page, "track_point_count()").toInt(), 2);

        f.controller->trbarProgressChange(2300);
        QTRY_COMPARE(f.map_runs, 1);
        QCOMPARE(numbers(evaluate(page, "marker_position()")), (QList<double>{37.51, 127.01}));
    }
};

TREVANO_SENSOR_GUI_TEST_MAIN(TestMapPage)
#include "tst_map_page.moc"
