#include "../../core/library/LibraryFixture.h"

#include "gui/common/ScriptedUserDialogs.h"
#include "gui/common/WebViewSetup.h"
#include "gui/library/TfrmTraceMap.h"

#include "ui_TfrmTraceMap.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace trevano;
using namespace trevano::test;

namespace {

QVariant evaluate(QWebEngineView* view, const QString& script) {
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&done] { return done; }, 10000))
        return QStringLiteral("no answer from the page");
    return result;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTraceMap : public QObject {
    Q_OBJECT
private slots:
    void viewDrawsEveryTrack();
    void missingLibrary();
    void libraryWithoutGpsKeepsEarlierTrace();

private:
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

    TfrmTraceMap window(dialogs_, data, QStringLiteral(TREVANO_PAGE_FOLDER));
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
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(window.ui().wbrGoogleMap, "traceState()").toString(),
                              QStringLiteral("ready"), 10000);
    QCOMPARE(evaluate(window.ui().wbrGoogleMap, "traceLineCount()").toInt(), 3);
    QCOMPARE(evaluate(window.ui().wbrGoogleMap, "traceLineNames().join(' ')").toString(),
             QStringLiteral("emg_141023_120000_1.mp4 evt_141023_110000_1.mp4 rec_141023_100000_1.mp4"));
    // The three tracks get three colours and the view is fitted around them.
    QCOMPARE(evaluate(window.ui().wbrGoogleMap,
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
    TfrmTraceMap window(dialogs_, data, QStringLiteral(TREVANO_PAGE_FOLDER));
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
    TfrmTraceMap window(dialogs_, data, QStringLiteral(TREVANO_PAGE_FOLDER));
    QFile earlier(window.kmlPath());
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    dialogs_.messages.clear();
    window.btnViewClick();
    QCOMPARE(dialogs_.messageTexts(), QStringList{"There are no rows in the database"});
    QCOMPARE(readFile(window.kmlPath()), QByteArray("earlier"));
}

int main(int argc, char* argv[]) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    trevano::WebViewSetup::beforeApplication();
    QApplication app(argc, argv);
    TestTraceMap test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trace_map.moc"
