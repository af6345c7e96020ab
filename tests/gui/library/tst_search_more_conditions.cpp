// The search page's further conditions ("More"): a kind of driving event with its least
// peak, a named place a recording starts or ends at, one it was not parked at; the events
// each listed recording holds; in a file and in a server library.

#include "DrivingFixtures.h"
#include "../../core/library/LibraryFixture.h"
#include "PostgresCluster.h"
#include "ScriptedUserDialogs.h"
#include "SearchPageFixture.h"

#include "core/events/DrivingEventNames.h"
#include "core/library/Library.h"
#include "core/places/NamedPlaceStore.h"
#include "gui/library/LibraryController.h"
#include "gui/library/LibrarySetting.h"
#include "gui/library/SearchConditionsPanel.h"
#include "gui/library/SearchPage.h"

#include "ui_SearchConditionsPanel.h"
#include "ui_SearchPage.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trevano;
using namespace trevano::test;

namespace {

constexpr double kHomeLatitude = 52.2297;
constexpr double kHomeLongitude = 21.0122;

// 08:00 leaves Home and brakes hard (0.6 g) 400 m east; 09:00 stands at Home for 90 s;
// 10:00 drives over a pothole (1.5 g) far from Home.
QHash<QString, Telemetry> morning() {
    return {
        {QStringLiteral("rec_141026_080000_1.mp4"),
         DriveScript(0, kHomeLatitude, kHomeLongitude).speedTo(50, 0.2).cruise(20).speedTo(0, 0.6).cruise(5).telemetry(SensorReadout{})},
        {QStringLiteral("rec_141026_090000_1.mp4"),
         DriveScript(0, kHomeLatitude, kHomeLongitude).cruise(90).telemetry(SensorReadout{})},
        {QStringLiteral("rec_141026_100000_1.mp4"),
         DriveScript(50, kHomeLatitude + 0.1, kHomeLongitude).cruise(5).bump(1.5).cruise(10).telemetry(SensorReadout{})},
    };
}

QString buildMorning(const QString& address) {
    const QHash<QString, Telemetry> drives = morning();
    QList<BuildEntry> entries;
    for (auto it = drives.begin(); it != drives.end(); ++it)
        entries << entry(it.key(), QDateTime(QDate(2014, 10, 26), QTime(it.key().mid(11, 2).toInt(), 0)));
    const SampleRecordReader reader = [drives](const QString& path) {
        SampleRecords records;
        records.telemetry = drives.value(path.section(QLatin1Char('/'), -1));
        return records;
    };
    try {
        const BuildResult built = Library::build(address, entries, reader, BuildOptions{QStringLiteral("van 7"), {}});
        return built.recordings == 3 ? QString() : QStringLiteral("%1 of 3 added").arg(built.recordings);
    } catch (const LibraryBuildError& error) {
        return error.message();
    }
}

} // namespace

class TestSearchMoreConditions : public QObject, private SearchPageFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void search_data();
    void search();
    void badMinimumIsSaid();
    void withoutPlacesThePanelSaysHowToNameThem();

private:
    // "08 1" for each listed recording: its hour and the count in the Events column.
    QStringList listed() const;
    void useLibrary(const QString& address);
    SearchConditionsPanel& openPanel();

    QTemporaryDir dir_;
    QTemporaryDir settings_;
    std::unique_ptr<PostgresCluster> cluster_;
    QString file_path_;
    QString server_url_;
};

void TestSearchMoreConditions::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(settings_.isValid());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    file_path_ = dir_.filePath(QStringLiteral("blackbox.db"));
    QCOMPARE(buildMorning(file_path_), QString());
    if (!PostgresCluster::available())
        return;
    cluster_ = std::make_unique<PostgresCluster>();
    QVERIFY2(cluster_->ok(), qPrintable(cluster_->error()));
    QCOMPARE(cluster_->createDatabase(QStringLiteral("fleet")), QString());
    server_url_ = cluster_->url(QStringLiteral("fleet"));
    QCOMPARE(buildMorning(server_url_), QString());
}

void TestSearchMoreConditions::init() {
    QFile::remove(NamedPlaceStore().path());
    QCOMPARE(NamedPlaceStore().add({QStringLiteral("Home"), kHomeLatitude, kHomeLongitude, 100}), QString());
    QCOMPARE(NamedPlaceStore().add({QStringLiteral("<b>Depot</b>"), 10, 10, 100}), QString());
    makeSearchPage(dir_.filePath(QStringLiteral("no-skin.rcc")));
    makeController(file_path_, SampleRecordReader{});
}

void TestSearchMoreConditions::cleanup() {
    removeSearchPage();
}

void TestSearchMoreConditions::useLibrary(const QString& address) {
    if (address.isEmpty())
        QSKIP(qPrintable(PostgresCluster::missingReason()));
    controller_->setLibrarySetting(settingFor(address, file_path_));
}

SearchConditionsPanel& TestSearchMoreConditions::openPanel() {
    QTest::mouseClick(page_->ui().btnSearchMore, Qt::LeftButton);
    return controller_->conditionsPanel();
}

QStringList TestSearchMoreConditions::listed() const {
    QStringList rows;
    FileListGrid& list = controller_->fileList();
    QTableWidget& table = *page_->ui().asgrdFileList;
    for (int row = 1; row < list.rowCount(); ++row) {
        const QTableWidgetItem* events = table.item(list.tableRowOf(row), FileListGrid::kEventsColumn);
        rows << list.fileName(row).mid(11, 2) + QLatin1Char(' ') + (events ? events->text() : QStringLiteral("?"));
    }
    rows.sort();
    return rows;
}

void TestSearchMoreConditions::search_data() {
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("kind");    // the kind's caption, or "" for no event condition
    QTest::addColumn<QString>("least");   // the least peak typed
    QTest::addColumn<QString>("starts");  // the place a recording starts or ends at, or ""
    QTest::addColumn<QString>("parked");  // the place it was not parked at, or ""
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("button");
    for (const bool server : {false, true}) {
        const auto row = [server](const char* name) -> QTestData& {
            return QTest::addRow("%s: %s", server ? "server" : "file", name) << server;
        };
        row("nothing more") << "" << "" << "" << "" << QStringList{"08 1", "09 1", "10 1"} << "More";
        row("harsh braking") << "Harsh braking" << "" << "" << "" << QStringList{"08 1"} << "More (1)";
        row("braking of 0.8 g") << "Harsh braking" << "0.8" << "" << "" << QStringList{} << "More (1)";
        row("any kind") << "Any kind" << "" << "" << "" << QStringList{"08 1", "09 1", "10 1"} << "More (1)";
        row("stop of 80 s") << "Stop" << "80" << "" << "" << QStringList{"09 1"} << "More (1)";
        row("starts or ends at Home") << "" << "" << "Home" << "" << QStringList{"08 1", "09 1"} << "More (1)";
        row("not parked at Home") << "" << "" << "" << "Home" << QStringList{"08 1", "10 1"} << "More (1)";
        row("a jolt, not parked at Home")
            << "Jolt" << "" << "" << "Home" << QStringList{"10 1"} << "More (2)";
        row("a place with markup in its name")
            << "" << "" << "<b>Depot</b>" << "" << QStringList{} << "More (1)";
    }
}

void TestSearchMoreConditions::search() {
    QFETCH(bool, server);
    QFETCH(QString, kind);
    QFETCH(QString, least);
    QFETCH(QString, starts);
    QFETCH(QString, parked);
    QFETCH(QStringList, found);
    QFETCH(QString, button);
    useLibrary(server ? server_url_ : file_path_);

    SearchConditionsPanel& panel = openPanel();
    QVERIFY(panel.isVisible());
    auto& ui = panel.ui();
    // The names are the user's text, listed as they are written.
    QCOMPARE(ui.cmbSearchStartsEndsAt->count(), 2);
    QCOMPARE(ui.cmbSearchStartsEndsAt->itemText(1), QStringLiteral("<b>Depot</b>"));
    if (!kind.isEmpty()) {
        ui.cmbSearchEventKind->setCurrentIndex(ui.cmbSearchEventKind->findText(kind));
        ui.chkSearchEvent->setChecked(true);
        QTest::keyClicks(ui.edtSearchEventMin, least);
    }
    if (!starts.isEmpty()) {
        ui.cmbSearchStartsEndsAt->setCurrentIndex(ui.cmbSearchStartsEndsAt->findData(starts));
        ui.chkSearchStartsEndsAt->setChecked(true);
    }
    if (!parked.isEmpty()) {
        ui.cmbSearchNotParkedAt->setCurrentIndex(ui.cmbSearchNotParkedAt->findData(parked));
        ui.chkSearchNotParkedAt->setChecked(true);
    }
    // With TREVANO_SCREENSHOT_DIR set, the panel and the page it gave are kept for a person to look at.
    const QString screens = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR");
    if (!screens.isEmpty())
        panel.grab().save(screens + QStringLiteral("/search-more-panel.png"));
    panel.hide();
    QCOMPARE(page_->ui().btnSearchMore->text(), button);
    QCOMPARE(page_->ui().btnSearchMore->isChecked(), button != QLatin1String("More"));

    QTest::mouseClick(page_->ui().btnSearch, Qt::LeftButton);
    if (!screens.isEmpty())
        page_->grab().save(screens + QStringLiteral("/search-more-page.png"));
    QCOMPARE(listed(), found);
    if (!found.isEmpty()) {
        QVERIFY(!page_->ui().asgrdFileList->isColumnHidden(FileListGrid::kEventsColumn));
        // The kinds are in the count's tip.
        const int first = controller_->fileList().tableRowOf(1);
        QVERIFY(!page_->ui().asgrdFileList->item(first, FileListGrid::kEventsColumn)->toolTip().isEmpty());
    }
}

void TestSearchMoreConditions::badMinimumIsSaid() {
    useLibrary(file_path_);
    auto& ui = openPanel().ui();
    ui.cmbSearchEventKind->setCurrentIndex(ui.cmbSearchEventKind->findText(QStringLiteral("Jolt")));
    QTest::keyClicks(ui.edtSearchEventMin, QStringLiteral("1,5x"));
    controller_->conditionsPanel().hide();
    QTest::mouseClick(page_->ui().btnSearch, Qt::LeftButton);
    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].text,
             QStringLiteral("The least jolt \"1,5x\" is not a number. Enter a number such as 0.5, or leave it "
                            "empty for any."));
    QCOMPARE(controller_->fileList().rowCount(), 1); // nothing listed
}

void TestSearchMoreConditions::withoutPlacesThePanelSaysHowToNameThem() {
    QFile::remove(NamedPlaceStore().path());
    auto& ui = openPanel().ui();
    QVERIFY(!ui.chkSearchStartsEndsAt->isEnabled());
    QVERIFY(!ui.chkSearchNotParkedAt->isEnabled());
    QVERIFY(ui.lblSearchPlacesHint->text().startsWith(QLatin1String("No places are named yet")));
}

QTEST_MAIN(TestSearchMoreConditions)
#include "tst_search_more_conditions.moc"
