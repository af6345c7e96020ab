#include "../../core/library/LibraryFixture.h"

#include "gui/common/WebViewSetup.h"
#include "gui/library/TraceMapWindow.h"

#include "ScriptedUserDialogs.h"
#include "WebPageScripts.h"

#include "ui_TraceMapWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

using namespace trevano;
using namespace trevano::test;

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every script planted below sets this marker (or the title) if it ever runs.
const char* const kMarkerUntouched =
    "typeof window.__pwned === 'undefined' && document.title === 'Road Track'";

// Hovers the first track, as the mouse does, and returns the text of the tooltip that
// opens, or null.
const char* const kHoverFirstTrack =
    "(function () {"
    "  var path = document.querySelector('path.leaflet-interactive');"
    "  var box = path.getBoundingClientRect();"
    "  path.dispatchEvent(new MouseEvent('mouseover', { bubbles: true,"
    "      clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 }));"
    "  var tip = document.querySelector('.leaflet-tooltip');"
    "  return tip ? tip.textContent : null;"
    "})()";

} // namespace

class TestTraceMap : public QObject {
    Q_OBJECT
private slots:
    void viewDrawsEveryTrack();
    void missingLibrary();
    void libraryWithoutGpsKeepsEarlierTrace();
    void namesAreShownAsText_data();
    void namesAreShownAsText();
    void pageRunsNoInlineScriptAndReadsNoFile();
    void pageCannotNavigateAway();

private:
    // A library of the one recording, the window showing it, the page ready.
    std::unique_ptr<TraceMapWindow> showLibraryOf(const QString& folder, const QString& name);

    QTemporaryDir dir_;
    ScriptedUserDialogs dialogs_;
};

void TestTraceMap::viewDrawsEveryTrack() {
    const QString data = dir_.filePath("draws");
    QDir().mkpath(data);
    FakeRecordings recordings;
    recordings.records_by_name["rec_141023_100000_1.mp4"] = {
        validFix("3730.0000", 'N', "12700.0000", 'E', "10.0"),
        validFix("3730.6000", 'N', "12700.6000", 'E', "10.0")};
    recordings.records_by_name["evt_141023_110000_1.mp4"] = {
        validFix("3731.0000", 'N', "12701.0000", 'E', "10.0")};
    recordings.records_by_name["emg_141023_120000_1.mp4"] = {
        validFix("3729.0000", 'N', "12659.0000", 'E', "10.0"),
        validFix("3729.5000", 'N', "12659.5000", 'E', "10.0")};
    recordings.records_by_name["ini_141023_130000_1.mp4"] = {gSensorRecord(127, 127, 127)};
    LibraryBuilder(recordings.reader())
        .build(QDir(data).filePath("blackbox.db"),
               {entry("rec_141023_100000_1.mp4"), entry("evt_141023_110000_1.mp4"),
                entry("emg_141023_120000_1.mp4"), entry("ini_141023_130000_1.mp4")});

    TraceMapWindow window(dialogs_, data, QStringLiteral(TREVANO_PAGE_FOLDER));
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Road Track"));
    QCOMPARE(window.ui().wbrGoogleMap->url(), QUrl("about:blank"));
    QSignalSpy loaded(window.ui().wbrGoogleMap, &QWebEngineView::loadFinished);
    QTest::mouseClick(window.ui().btnView, Qt::LeftButton);
    QVERIFY(dialogs_.messages.isEmpty());
    QVERIFY(QFile::exists(window.kmlPath()));
    QCOMPARE(window.ui().prgMakeDB->maximum(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
    QVERIFY(loaded.last()[0].toBool());
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(*window.ui().wbrGoogleMap->page(), "traceState()").toString(),
                              QStringLiteral("ready"), 10000);
    QCOMPARE(evaluate(*window.ui().wbrGoogleMap->page(), "traceLineCount()").toInt(), 3);
    QCOMPARE(evaluate(*window.ui().wbrGoogleMap->page(), "traceLineNames().join(' ')").toString(),
             QStringLiteral("emg_141023_120000_1.mp4 evt_141023_110000_1.mp4 rec_141023_100000_1.mp4"));
    // The three tracks get three colours and the view is fitted around them.
    QCOMPARE(evaluate(*window.ui().wbrGoogleMap->page(),
                      "new Set(Array.from(document.querySelectorAll('path.leaflet-interactive'))"
                      ".map(p => p.getAttribute('stroke'))).size")
                 .toInt(),
             3);

    // Showing the window again starts from a blank page.
    window.hide();
    window.show();
    QCOMPARE(window.ui().wbrGoogleMap->url(), QUrl("about:blank"));
    QCOMPARE(window.ui().prgMakeDB->value(), 0);
}

void TestTraceMap::missingLibrary() {
    const QString data = dir_.filePath("missing");
    QDir().mkpath(data);
    TraceMapWindow window(dialogs_, data, QStringLiteral(TREVANO_PAGE_FOLDER));
    dialogs_.messages.clear();
    window.btnViewClick();
    QCOMPARE(dialogs_.messageTexts(), QStringList{"blackbox.db does not exist. Click MakeDB to create it."});
    QVERIFY(!QFile::exists(window.kmlPath()));
    QVERIFY(!QFile::exists(QDir(data).filePath("blackbox.db")));
}

void TestTraceMap::libraryWithoutGpsKeepsEarlierTrace() {
    const QString data = dir_.filePath("nogps");
    QDir().mkpath(data);
    FakeRecordings recordings;
    recordings.records_by_name["ini_141023_130000_1.mp4"] = {gSensorRecord(127, 127, 127)};
    LibraryBuilder(recordings.reader())
        .build(QDir(data).filePath("blackbox.db"), {entry("ini_141023_130000_1.mp4")});
    TraceMapWindow window(dialogs_, data, QStringLiteral(TREVANO_PAGE_FOLDER));
    QFile earlier(window.kmlPath());
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    dialogs_.messages.clear();
    window.btnViewClick();
    QCOMPARE(dialogs_.messageTexts(), QStringList{"There are no rows in the database"});
    QCOMPARE(readFile(window.kmlPath()), QByteArray("earlier"));
}

std::unique_ptr<TraceMapWindow> TestTraceMap::showLibraryOf(const QString& folder, const QString& name) {
    const QString data = dir_.filePath(folder);
    QDir().mkpath(data);
    FakeRecordings recordings;
    // The fake reader finds records by what follows the path's last "/".
    recordings.records_by_name[name.section('/', -1)] = {
        validFix("3730.0000", 'N', "12700.0000", 'E', "10.0"),
        validFix("3730.6000", 'N', "12700.6000", 'E', "10.0")};
    LibraryBuilder(recordings.reader()).build(QDir(data).filePath("blackbox.db"), {entry(name)});
    auto window = std::make_unique<TraceMapWindow>(dialogs_, data, QStringLiteral(TREVANO_PAGE_FOLDER));
    window->show();
    dialogs_.messages.clear();
    window->btnViewClick();
    if (!dialogs_.messages.isEmpty())
        qWarning("View said: %s", qPrintable(dialogs_.messageTexts().join(' ')));
    if (!QTest::qWaitFor(
            [&] {
                return evaluate(*window->ui().wbrGoogleMap->page(), "traceState()").toString() == "ready";
            },
            20000))
        return nullptr;
    return window;
}

void TestTraceMap::namesAreShownAsText_data() {
    addPlantedScripts("name");
}

void TestTraceMap::namesAreShownAsText() {
    QFETCH(QString, name);
    const auto window = showLibraryOf(QStringLiteral("names_%1").arg(QTest::currentDataTag()), name);
    QVERIFY(window);
    QWebEnginePage& page = *window->ui().wbrGoogleMap->page();
    QCOMPARE(evaluate(page, "traceLineCount()").toInt(), 1);
    QCOMPARE(evaluate(page, "traceLineNames()").toStringList(), QStringList{name});
    const QString tooltip = evaluate(page, kHoverFirstTrack).toString();
    // Nothing planted in the name has run, even once its tooltip was open.
    QVERIFY(imageErrorsHandled(page));
    QVERIFY(evaluate(page, kMarkerUntouched).toBool());
    // The tooltip shows the name itself, and holds no element made from it.
    QCOMPARE(tooltip, name);
    QCOMPARE(evaluate(page, "document.querySelectorAll('.leaflet-tooltip *').length").toInt(), 1);
    QCOMPARE(evaluate(page, "document.querySelector('.leaflet-tooltip *').textContent").toString(), name);
}

void TestTraceMap::pageRunsNoInlineScriptAndReadsNoFile() {
    const auto window = showLibraryOf(QStringLiteral("policy"), QStringLiteral("rec_141023_100000_1.mp4"));
    QVERIFY(window);
    QWebEnginePage& page = *window->ui().wbrGoogleMap->page();
    QVERIFY(allowsOnlyOwnScripts(page));
    // Markup and script put into the page, as a name made into HTML would be, do not run.
    plantInlineScripts(page);
    QVERIFY(imageErrorsHandled(page));
    QTRY_COMPARE(evaluate(page, "window.__violations.length").toInt(), 2);
    QVERIFY(evaluate(page, kMarkerUntouched).toBool());
    // Nor can a script of the page read a file, not even the track file beside it.
    const QString read_kml = QStringLiteral("(function () { try { var request = new XMLHttpRequest();"
                                            " request.open('GET', '%1', false); request.send();"
                                            " return 'read ' + request.responseText.length; }"
                                            " catch (error) { return 'refused'; } })()")
                                 .arg(QUrl::fromLocalFile(window->kmlPath()).toString(QUrl::FullyEncoded));
    QVERIFY(QFile::exists(window->kmlPath()));
    QCOMPARE(evaluate(page, read_kml).toString(), QStringLiteral("refused"));
}

void TestTraceMap::pageCannotNavigateAway() {
    const auto window = showLibraryOf(QStringLiteral("navigate"), QStringLiteral("rec_141023_100000_1.mp4"));
    QVERIFY(window);
    QWebEngineView* view = window->ui().wbrGoogleMap;
    const QUrl shown = view->url();
    // A script of the page can send the view neither to a local file nor away.
    evaluate(*view->page(), QStringLiteral("location.href = '%1'; true")
                                .arg(QUrl::fromLocalFile(window->kmlPath()).toString(QUrl::FullyEncoded)));
    evaluate(*view->page(), "document.querySelector('.leaflet-control-attribution a').click(); true");
    QTest::qWait(1000);
    QCOMPARE(view->url(), shown);
    QCOMPARE(evaluate(*view->page(), "traceState()").toString(), QStringLiteral("ready"));
}

int main(int argc, char* argv[]) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    trevano::WebViewSetup::beforeApplication();
    QApplication app(argc, argv);
    TestTraceMap test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trace_map.moc"
