// The search page with a library of several vehicles: the vehicle choice filled from the
// library (names as text), narrowing the search, the vehicle shown in the list; MakeDB into
// a server's library asking the card's vehicle once and adding, never wiping; a server
// that cannot be reached said in words, the file untouched.

#include "FleetLibraryFixture.h"
#include "PostgresCluster.h"
#include "ScriptedUserDialogs.h"
#include "SearchPageFixture.h"

#include "core/common/DisplayName.h"
#include "core/library/Library.h"
#include "gui/common/UserPreferences.h"
#include "gui/library/LibraryController.h"
#include "gui/library/LibrarySetting.h"
#include "gui/library/SearchPage.h"
#include "gui/library/VehicleChoiceBox.h"

#include "ui_SearchPage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trevano;
using namespace trevano::test;

// Lets FleetStore be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(trevano::test::FleetStore)

namespace {

// Holds markup, a line break and SQL text. The tests expect it to be stored and shown as written
// text, shown on one line through DisplayName::singleLine.
const QString kHostileName = QStringLiteral("<b>car C</b>\n'); drop table trevano.vehicles; --");

// One G-sensor record, then one fix at 37°30' N, 127°00' E.
QList<QByteArray> seoulFix() {
    return {gSensorRecord(160, 160, 160), validFix("3730.0000", 'N', "12700.0000", 'E', "10.0")};
}

// Two vehicles with a recording of the same name, and a vehicle with a hostile name.
QList<FleetRecording> fleet() {
    // car A and car B both have rec_141023_100000_1.mp4, so those two rows differ only by their
    // vehicle.
    return {{"car A", "rec_141023_100000_1.mp4", seoulFix()},
            {"car A", "evt_141023_110000_1.mp4", seoulFix()},
            {"car A", "emg_141023_120000_1.mp4", seoulFix()},
            {"car B", "rec_141023_100000_1.mp4", seoulFix()},
            {"car B", "rec_141024_090000_1.mp4", seoulFix()},
            {kHostileName, "evt_141025_080000_1.mp4", seoulFix()}};
}

// Sets the modification time after writing. A failed QVERIFY returns only from this helper, though
// the failure is still recorded.
void writeFile(const QString& path, const QDateTime& modified) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("recording");
    file.flush();
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

// Uses page_, controller_, dialogs_ and makeController from SearchPageFixture, inherited
// privately.
class TestVehicleFilter : public QObject, private SearchPageFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void vehicleChoiceNarrowsTheList_data();
    void vehicleChoiceNarrowsTheList();
    void makeDbOnAServerAddsUnderTheCardsVehicle();
    void makeDbAsksForAVehicleOnlyForAServer_data();
    void makeDbAsksForAVehicleOnlyForAServer();
    void unreachableServerIsSaidAndTheFileKept_data();
    void unreachableServerIsSaidAndTheFileKept();

private:
    // A setting for the given address, built with file_path_ as settingFor's second argument.
    LibrarySetting settingOf(const QString& address) const;
    // Opens the vehicle list and clicks each name in it, as a user does.
    void checkInTheList(const QStringList& names);
    QStringList listed() const; // "vehicle|name" of each row, sorted
    // A card folder with two recordings, chosen on the page, every row checked.
    QString cardWithRecordings(const QString& name);

    // Holds the file library and every card folder.
    QTemporaryDir dir_;
    // QSettings is pointed here, so the tests' preferences go to this folder.
    QTemporaryDir settings_;
    // Stays null when PostgreSQL is not available, and the server rows then skip.
    std::unique_ptr<PostgresCluster> cluster_;
    QString file_path_;
    // The "fleet" database with all six recordings.
    QString server_url_;
    // The records the controller's reader returns for card files. The reader is taken when the
    // controller is made.
    FakeRecordings card_recordings_;
};

// Test mode and the settings path are set before anything reads or writes preferences.
void TestVehicleFilter::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(settings_.isValid());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    // A file holds one vehicle (each build rebuilds it).
    file_path_ = dir_.filePath(QStringLiteral("blackbox.db"));
    // mid(0, 3) is car A's three recordings only, so the file library holds one vehicle.
    QCOMPARE(buildFleetLibrary(file_path_, fleet().mid(0, 3)), QString());
    if (!PostgresCluster::available())
        return;
    cluster_ = std::make_unique<PostgresCluster>();
    QVERIFY2(cluster_->ok(), qPrintable(cluster_->error()));
    QCOMPARE(cluster_->createDatabase(QStringLiteral("fleet")), QString());
    server_url_ = cluster_->url(QStringLiteral("fleet"));
    QCOMPARE(buildFleetLibrary(server_url_, fleet()), QString());
}

void TestVehicleFilter::init() {
    // Cleared for every test, so a card's vehicle remembered in one test is not found in the next.
    QSettings(QSettings::UserScope, QCoreApplication::applicationName(), QCoreApplication::applicationName())
        .clear();
    makeSearchPage(dir_.filePath(QStringLiteral("no-skin.rcc")));
    // Reset before makeController, so each test starts with a card reader holding nothing.
    card_recordings_ = {};
    makeController(file_path_, card_recordings_.reader());
}

void TestVehicleFilter::cleanup() {
    removeSearchPage();
}

LibrarySetting TestVehicleFilter::settingOf(const QString& address) const {
    return settingFor(address, file_path_);
}

void TestVehicleFilter::checkInTheList(const QStringList& names) {
    VehicleChoiceBox& box = *page_->ui().cmbSearchVehicle;
    box.showPopup();
    QAbstractItemView& view = *box.view();
    for (const QString& name : names) {
        // +1 because row 0 of the popup is "All vehicles". A name not found gives indexOf -1, so
        // row 0, which the next check rejects.
        const int row = box.vehicles().indexOf(name) + 1; // after "All vehicles"
        QVERIFY2(row > 0, qPrintable(name));
        const QModelIndex index = box.model()->index(row, 0);
        // Scrolled into view first, so the click lands on the row's visible rectangle.
        view.scrollTo(index);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
        // A click checks it and leaves the list open for the next one.
        QVERIFY(box.view()->isVisible());
    }
    // Closed once all the names are checked.
    box.hidePopup();
}

// fileList rows start at 1, and table row 0 holds list row 1, as the Vehicle column check below
// compares. Sorting makes the comparison independent of row order.
QStringList TestVehicleFilter::listed() const {
    QStringList rows;
    FileListGrid& list = controller_->fileList();
    for (int row = 1; row < list.rowCount(); ++row)
        rows << list.vehicle(row) + QLatin1Char('|') + list.fileName(row);
    rows.sort();
    return rows;
}

void TestVehicleFilter::vehicleChoiceNarrowsTheList_data() {
    QTest::addColumn<FleetStore>("store");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("expected"); // "vehicle|name", sorted

    // The file library holds only car A, so both file rows expect car A's three recordings.
    const QStringList car_a{"car A|emg_141023_120000_1.mp4", "car A|evt_141023_110000_1.mp4",
                            "car A|rec_141023_100000_1.mp4"};
    const QStringList car_b{"car B|rec_141023_100000_1.mp4", "car B|rec_141024_090000_1.mp4"};
    const QStringList hostile{kHostileName + "|evt_141025_080000_1.mp4"};
    QStringList everything = hostile + car_a + car_b;
    // Sorted like listed(). The name beginning with "<" sorts before "car".
    everything.sort();
    // No vehicle checked means every vehicle.
    QTest::newRow("file: every vehicle") << FleetStore::File << QStringList{} << car_a;
    QTest::newRow("file: its vehicle") << FleetStore::File << QStringList{"car A"} << car_a;
    QTest::newRow("server: every vehicle") << FleetStore::Server << QStringList{} << everything;
    QTest::newRow("server: one vehicle") << FleetStore::Server << QStringList{"car B"} << car_b;
    QTest::newRow("server: two vehicles")
        << FleetStore::Server << QStringList{"car A", "car B"} << car_a + car_b;
    QTest::newRow("server: a name with markup and SQL")
        << FleetStore::Server << QStringList{kHostileName} << hostile;
}

void TestVehicleFilter::vehicleChoiceNarrowsTheList() {
    QFETCH(FleetStore, store);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, expected);
    // Server rows skip with the reason the cluster gives when PostgreSQL is missing.
    if (store == FleetStore::Server && !cluster_)
        QSKIP(qPrintable(PostgresCluster::missingReason()));

    page_->resize(1022, 229);
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    // The setting is applied after the page is shown. The choice box then still reads "All
    // vehicles".
    controller_->setLibrarySetting(settingOf(store == FleetStore::File ? file_path_ : server_url_));
    VehicleChoiceBox& box = *page_->ui().cmbSearchVehicle;
    QCOMPARE(box.summaryText(), QStringLiteral("All vehicles"));
    // Opening the list reads the library's vehicles.
    box.showPopup();
    const QStringList vehicles =
        store == FleetStore::File ? QStringList{"car A"} : QStringList{kHostileName, "car A", "car B"};
    QCOMPARE(box.vehicles(), vehicles);
    box.hidePopup();
    // Shown on one line as text: the markup is read as written.
    auto* model = qobject_cast<QStandardItemModel*>(box.model());
    QVERIFY(model);
    // Row 0 is "All vehicles". Each later item shows vehicles[row - 1] through
    // DisplayName::singleLine.
    for (int row = 1; row < model->rowCount(); ++row)
        QCOMPARE(model->item(row)->text(), DisplayName::singleLine(vehicles[row - 1]));

    checkInTheList(checked);
    QStringList in_list_order;
    // checkedVehicles follows the list's order, not click order. Checking "car B" then "car A"
    // would still give car A first.
    for (const QString& name : vehicles)
        if (checked.contains(name))
            in_list_order << name;
    QCOMPARE(box.checkedVehicles(), in_list_order);
    // No choice gives "All vehicles", one gives that vehicle's single-line name, and two give "2
    // vehicles".
    const QString summary = checked.isEmpty()     ? QStringLiteral("All vehicles")
                            : checked.size() == 1 ? DisplayName::singleLine(checked.first())
                                                  : QStringLiteral("%1 vehicles").arg(checked.size());
    QCOMPARE(box.summaryText(), summary);
    QTest::mouseClick(page_->ui().btnSearch, Qt::LeftButton);
    QVERIFY2(dialogs_->messages.isEmpty(), qPrintable(dialogs_->messageTexts().join(' ')));
    QCOMPARE(listed(), expected);
    // The list shows each row's vehicle, as text.
    QTableWidget& table = *page_->ui().asgrdFileList;
    QVERIFY(!table.isColumnHidden(FileListGrid::kVehicleColumn));
    QCOMPARE(table.horizontalHeaderItem(FileListGrid::kVehicleColumn)->text(), QStringLiteral("Vehicle"));
    // Table row 0 shows fileList row 1's vehicle, turned into one line.
    QCOMPARE(table.item(0, FileListGrid::kVehicleColumn)->text(),
             DisplayName::singleLine(controller_->fileList().vehicle(1)));
    // Only the two-vehicle server row saves pictures, with the popup open so the checked names
    // show.
    if (store == FleetStore::Server && checked.size() == 2) {
        box.showPopup();
        saveScreenshot(QStringLiteral("vehicle-filter"), *page_);
        if (!qEnvironmentVariableIsEmpty("TREVANO_SCREENSHOT_DIR"))
            box.view()->window()->grab().save(qEnvironmentVariable("TREVANO_SCREENSHOT_DIR") +
                                              QStringLiteral("/vehicle-filter-list.png"));
        box.hidePopup();
    }

    // "All vehicles" clears the choice: every recording again.
    box.showPopup();
    // Clicking row 0, "All vehicles", unchecks every vehicle.
    QTest::mouseClick(box.view()->viewport(), Qt::LeftButton, {},
                      box.view()->visualRect(box.model()->index(0, 0)).center());
    QVERIFY(box.checkedVehicles().isEmpty());
    QTest::mouseClick(page_->ui().btnSearch, Qt::LeftButton);
    // Every recording again: the file's 3 or the server's 6.
    QCOMPARE(listed().size(), store == FleetStore::File ? 3 : 6);
}

QString TestVehicleFilter::cardWithRecordings(const QString& name) {
    const QString folder = dir_.filePath(name);
    const QStringList names{"rec_141101_100000_1.mp4", "evt_141101_100100_1.mp4"};
    for (const QString& file : names) {
        // Every card file gets the same modification time, 2014-11-01 10:00.
        writeFile(folder + "/DCIM/" + file, QDateTime(QDate(2014, 11, 1), QTime(10, 0)));
        card_recordings_.records_by_name[file] = seoulFix();
    }
    // The controller reads the card through the reader it was made with.
    makeController(file_path_, card_recordings_.reader());
    controller_->chooseFolder(folder);
    // A click on the check box at row 0, column 0, which checks every row of the card's list.
    controller_->asgrdFileListCheckBoxClick(0, 0, true);
    return folder;
}

void TestVehicleFilter::makeDbOnAServerAddsUnderTheCardsVehicle() {
    if (!cluster_)
        QSKIP(qPrintable(PostgresCluster::missingReason()));
    // A database of its own, so the recordings added here do not change "fleet".
    QCOMPARE(cluster_->createDatabase(QStringLiteral("ingest")), QString());
    const QString url = cluster_->url(QStringLiteral("ingest"));
    // mid(3, 2) is car B's two recordings.
    QCOMPARE(buildFleetLibrary(url, fleet().mid(3, 2)), QString()); // car B's
    const QString card = cardWithRecordings(QStringLiteral("card-of-car-c"));
    controller_->setLibrarySetting(settingOf(url));

    // The first MakeDB of the card asks whose it is.
    dialogs_->text_answers.enqueue(QStringLiteral("car C"));
    QTest::mouseClick(page_->ui().btnMakeDB, Qt::LeftButton);
    QCOMPARE(dialogs_->text_questions.size(), 1);
    // The question names the card's folder.
    QVERIFY(dialogs_->text_questions.first().contains(card));
    QCOMPARE(
        dialogs_->messageTexts(),
        QStringList{QStringLiteral("Make database complete\n\n2 recordings of the vehicle \"car C\" added to "
                                   "%1; 0 were in the library already.")
                        .arg(url)});
    // One step per added recording, so the progress ends at 2.
    QCOMPARE(page_->ui().prgMakeDB->value(), 2);
    // The answer is remembered for this card folder.
    QCOMPARE(UserPreferences::cardVehicle(card), QStringLiteral("car C"));
    // Added beside car B's, which are kept.
    QCOMPARE(Library::open(url).vehicles(), (QStringList{"car B", "car C"}));
    QCOMPARE(Library::open(url).recordingCount(), 4);
    // The new vehicle is offered by the search page at once.
    QCOMPARE(page_->ui().cmbSearchVehicle->vehicles(), (QStringList{"car B", "car C"}));

    // Again: not asked, nothing added twice.
    dialogs_->messages.clear();
    QTest::mouseClick(page_->ui().btnMakeDB, Qt::LeftButton);
    // Still one question in all: the remembered vehicle is used without asking.
    QCOMPARE(dialogs_->text_questions.size(), 1);
    QCOMPARE(dialogs_->messages.size(), 1);
    QVERIFY2(dialogs_->messages.first().text.contains(
                 QStringLiteral(
                     "0 recordings of the vehicle \"car C\" added to %1; 2 were in the library already.")
                     .arg(url)),
             qPrintable(dialogs_->messages.first().text));
    // Both recordings were already there, so the count stays at 4.
    QCOMPARE(Library::open(url).recordingCount(), 4);
}

void TestVehicleFilter::makeDbAsksForAVehicleOnlyForAServer_data() {
    QTest::addColumn<FleetStore>("store");
    // "-" queues no answer, so the question is cancelled.
    QTest::addColumn<QString>("answer"); // "-": cancelled
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("recordings"); // in the library afterwards
    // startsWith is used for the message, so "" means no message at all.
    QTest::addColumn<QString>("said");   // the start of the one message, or "" for none

    // A file library is rebuilt from the card without any question: the card's 2 recordings.
    QTest::newRow("file: rebuilt, no vehicle asked")
        << FleetStore::File << "-" << 0 << 2 << "Make database complete";
    // Cancelling adds nothing and says nothing.
    QTest::newRow("server: the question cancelled adds nothing") << FleetStore::Server << "-" << 1 << 0 << "";
    // An answer of spaces counts as no name, and a message explains why nothing was added.
    QTest::newRow("server: no name given adds nothing")
        << FleetStore::Server << "  " << 1 << 0
        << "MakeDB adds a card to the library on the server under its vehicle";
}

void TestVehicleFilter::makeDbAsksForAVehicleOnlyForAServer() {
    QFETCH(FleetStore, store);
    QFETCH(QString, answer);
    QFETCH(int, questions);
    QFETCH(int, recordings);
    QFETCH(QString, said);
    if (store == FleetStore::Server && !cluster_)
        QSKIP(qPrintable(PostgresCluster::missingReason()));

    // The counter is static, so every data row gets its own file or database name within one run.
    static int run = 0;
    ++run;
    QString address = dir_.filePath(QStringLiteral("asks-%1.db").arg(run));
    if (store == FleetStore::Server) {
        const QString database = QStringLiteral("asks_%1").arg(run);
        QCOMPARE(cluster_->createDatabase(database), QString());
        address = cluster_->url(database);
    }
    const QString card = cardWithRecordings(QStringLiteral("card-asks-%1").arg(run));
    controller_->setLibrarySetting(settingOf(address));
    if (answer != QLatin1String("-"))
        dialogs_->text_answers.enqueue(answer);
    QTest::mouseClick(page_->ui().btnMakeDB, Qt::LeftButton);
    QCOMPARE(dialogs_->text_questions.size(), questions);
    if (said.isEmpty()) {
        QVERIFY(dialogs_->messages.isEmpty());
    } else {
        QCOMPARE(dialogs_->messages.size(), 1);
        QVERIFY2(dialogs_->messages.first().text.startsWith(said),
                 qPrintable(dialogs_->messages.first().text));
    }
    // No case here remembers a vehicle for the card.
    QCOMPARE(UserPreferences::cardVehicle(card), QString());
    if (store == FleetStore::File)
        QCOMPARE(Library::open(address).recordingCount(), recordings);
    else
        QVERIFY(!Library::open(address).hasTables());
}

void TestVehicleFilter::unreachableServerIsSaidAndTheFileKept_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("Search") << "search";
    QTest::newRow("List All") << "list";
    QTest::newRow("MakeDB") << "makedb";
    QTest::newRow("the vehicle list") << "vehicles";
}

void TestVehicleFilter::unreachableServerIsSaidAndTheFileKept() {
    QFETCH(QString, action);
    // The file library's bytes are read before any action, to compare afterwards.
    QFile file(file_path_);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    cardWithRecordings(QStringLiteral("card-unreachable-%1").arg(action));
    // A socket folder inside dir_, where the test starts no server, on a port the test uses for
    // nothing else.
    const QString url = QStringLiteral("postgresql:///fleet?host=%1&port=5999").arg(dir_.path());
    controller_->setLibrarySetting(settingOf(url));
    // The card's rows as listed before the action.
    const QStringList rows_before = listed();
    // Queued so that MakeDB has an answer if it asks before it reaches the server.
    dialogs_->text_answers.enqueue(QStringLiteral("car D"));
    if (action == QLatin1String("search"))
        QTest::mouseClick(page_->ui().btnSearch, Qt::LeftButton);
    else if (action == QLatin1String("list"))
        QTest::mouseClick(page_->ui().btnInit, Qt::LeftButton);
    else if (action == QLatin1String("makedb"))
        QTest::mouseClick(page_->ui().btnMakeDB, Qt::LeftButton);
    else
        page_->ui().cmbSearchVehicle->showPopup();
    // The vehicle list reports in the page's status label. Every other action reports through a
    // message.
    const QString said = action == QLatin1String("vehicles") ? page_->ui().lblStatus->text()
                                                             : dialogs_->messageTexts().join(' ');
    QVERIFY2(said.contains(QStringLiteral("cannot be reached")), qPrintable(said));
    // The text names the server's address.
    QVERIFY2(said.contains(QStringLiteral("postgresql:///fleet")), qPrintable(said));
    if (action != QLatin1String("vehicles"))
        QCOMPARE(dialogs_->messages.first().kind, MessageKind::Error);
    // Called for every action, and only the vehicle list row has opened the popup.
    page_->ui().cmbSearchVehicle->hidePopup();
    // The list keeps what it showed (the card), and the file on this computer is untouched.
    QCOMPARE(listed(), rows_before);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

QTEST_MAIN(TestVehicleFilter)
#include "tst_vehicle_filter.moc"
