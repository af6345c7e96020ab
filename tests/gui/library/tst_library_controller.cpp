/*
 * Tests of the library page's controller, driven through its buttons, header and table as a user
 * would. Choosing a folder scans it into the file list, header clicks sort the list, and checked
 * rows feed Make DB, which builds the library database. Search and List All fill the list back
 * from that library, and a double-click or Continuous View asks playback for a row. init gives
 * each test a fresh settings folder, a card folder named after the test with five recordings and
 * one rear file, a new page and a controller with its own database path; cleanup removes the page.
 * The recordings' samples come from the FakeRecordings reader, and every message goes to the
 * scripted dialogs, so each test reads what the user would be told.
 */
#include "../../core/library/LibraryFixture.h"

#include "core/library/Library.h"
#include "core/library/LibraryRepository.h"
#include "core/library/SqliteDatabase.h"
#include "gui/common/SkinLibrary.h"
#include "gui/library/FileListHeaderView.h"
#include "gui/library/LibraryController.h"
#include "gui/library/SearchPage.h"

#include "ScriptedUserDialogs.h"
#include "SearchPageFixture.h"

#include "ui_SearchPage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace trevano;
using namespace trevano::test;

namespace {

// Every file holds the 9 bytes "recording", which is the size shown in the list and stored in the
// library.
void writeFile(const QString& path, const QDateTime& modified) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("recording");
    // Flushed before the time is set, so no pending write at close can move the modification time
    // afterwards.
    file.flush();
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Four kinds of prefix, one recording per minute from 10:00 to 10:05; rec and ini both list as
// NOR.
const QStringList kRecordings{"rec_141023_100300_1.mp4", "evt_141023_100100_1.mp4", "emg_141023_100400_1.mp4",
                              "ini_141023_100000_1.mp4", "evt_141023_100500_1.mp4"};

} // namespace

// SearchPageFixture supplies the page, the controller, the scripted dialogs and the shared state
// these tests read.
class TestLibraryController : public QObject, private SearchPageFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void folderChoiceScansAndGroupsByKind();
    void folderDialogStartsAtHomeThenAtLastFolder();
    void cancelledOrEmptyFolderChangesNothing();
    void folderThatCannotBeReadSaysWhy();
    void headerClicksSortTheFolderList();
    void checkAllChecksEveryRow();
    void checkedRowsReadWell();
    void makeDbThatReadsNothingKeepsLibrary_data();
    void makeDbThatReadsNothingKeepsLibrary();
    void makeDbRebuildsDamagedLibrary();
    void makeDbBuildsCheckedRows();
    void makeDbProgressBarEnds_data();
    void makeDbProgressBarEnds();
    void makeDbFailureKeepsLibraryAndSaysWhy();
    void searchMessages();
    void searchFillsFromLibraryAndHeaderClickReturnsToFolder();
    void layoutViewsAndParkingControlsFilterTheList_data();
    void layoutViewsAndParkingControlsFilterTheList();
    void noRowsSaysWhetherTheLibraryIsEmpty_data();
    void noRowsSaysWhetherTheLibraryIsEmpty();
    void thresholdThatIsNotANumberRunsNoQuery();
    void doubleClickAsksPlaybackForTheRow();
    void thresholdKeyFilter();
    void emptyListShowsHowToBegin();
    void playingUncheckedRowsSaysWhy_data();
    void playingUncheckedRowsSaysWhy();

private:
    // List rows are 1-based and the list's rowCount counts one row more than the table's data rows
    // (1 when empty, 6 with five recordings).
    QStringList column(int column) const;
    void chooseFolder();

    // Outlives every test: it holds each test's card folder and databases, named after the test so
    // none reuses another's files.
    QTemporaryDir dir_;
    QTemporaryDir settings_;
    QString folder_;
    // Samples by file name, and the names the reader must fail on; the controller reads through
    // recordings_.reader().
    FakeRecordings recordings_;
};

void TestLibraryController::initTestCase() {
    // The folder dialog starts where the last run chose: these runs keep that to themselves.
    QVERIFY(settings_.isValid());
    // Test mode keeps QStandardPaths away from the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
}

void TestLibraryController::init() {
    // Every test starts as a first run.
    QDir(settings_.path()).removeRecursively();
    QDir().mkpath(settings_.path());
    // A name per test function, so files renamed or removed by an earlier test do not affect this
    // one.
    folder_ = dir_.filePath(QStringLiteral("card-%1").arg(QTest::currentTestFunction()));
    recordings_ = {};
    // The recorder stamps each file with the time in its name.
    const auto timeOf = [](const QString& name) {
        // Reads the six characters from index 11 as HHmmss: "rec_141023_100300_1.mp4" gives
        // 10:03:00 on 2014-10-23.
        return QDateTime(QDate(2014, 10, 23), QTime::fromString(name.mid(11, 6), QStringLiteral("HHmmss")));
    };
    for (const auto& name : kRecordings) {
        writeFile(folder_ + "/DCIM/" + name, timeOf(name));
        // Each recording gets one g-sensor record and one GPS fix, so a build stores two samples
        // per recording.
        recordings_.records_by_name[name] = {gSensorRecord(200, 200, 200),
                                             validFix("3730.0000", 'N', "12700.0000", 'E', "100.0")};
    }
    // The rear file of rec makes the scan see rear files; it is not listed, so the list keeps five
    // rows.
    writeFile(folder_ + "/DCIM/rec_141023_100300_2.mp4", timeOf(QStringLiteral("rec_141023_100300_2.mp4")));
    makeSearchPage(dir_.filePath("no-skin.rcc"));
    // One database per test function, so builds from different tests never meet.
    makeController(dir_.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction())),
                   recordings_.reader());
}

void TestLibraryController::cleanup() {
    removeSearchPage();
}

QStringList TestLibraryController::column(int column) const {
    QStringList texts;
    auto& list = controller_->fileList();
    // Starts at 1 and reads table row row - 1, the table being 0-based.
    for (int row = 1; row < list.rowCount(); ++row)
        texts << page_->ui().asgrdFileList->item(row - 1, column)->text();
    return texts;
}

void TestLibraryController::chooseFolder() {
    // The scripted folder dialog answers with the queued folder; with the queue empty a click
    // counts as cancelled.
    dialogs_->folder_answers.enqueue(folder_);
    controller_->btnFolderChoiceClick();
}

void TestLibraryController::folderChoiceScansAndGroupsByKind() {
    chooseFolder();
    QVERIFY(state_.rear_files);
    QVERIFY(!state_.single_file_mode);
    // Grouped by kind (EMG, EVT, NOR) and by name within a kind; the number column numbers the
    // rows as shown.
    QCOMPARE(column(FileListGrid::kNameColumn),
             QStringList({"emg_141023_100400_1.mp4", "evt_141023_100100_1.mp4", "evt_141023_100500_1.mp4",
                          "ini_141023_100000_1.mp4", "rec_141023_100300_1.mp4"}));
    QCOMPARE(column(FileListGrid::kKindColumn), QStringList({"EMG", "EVT", "EVT", "NOR", "NOR"}));
    QCOMPARE(column(FileListGrid::kNumberColumn), QStringList({"1", "2", "3", "4", "5"}));
    QCOMPARE(column(FileListGrid::kFolderColumn),
             QStringList(5, QDir::toNativeSeparators(folder_ + "/DCIM")));
    QCOMPARE(column(FileListGrid::kSizeColumn), QStringList(5, "9"));
    // Length 19 is a 10-character date, a space and "HH:mm:ss".
    const QString date_time = controller_->fileList().dateTimeText(4); // ini, written first
    QCOMPARE(date_time, QDate(2014, 10, 23).toString(controller_->datePattern()) + " 10:00:00");
    QCOMPARE(date_time.size(), 19);
    auto* table = page_->ui().asgrdFileList;
    QCOMPARE(table->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Date"));
    // Columns 4 to 6 are hidden, rows are 22 px high, and a fresh scan leaves every row unchecked.
    for (int hidden : {4, 5, 6})
        QVERIFY(table->isColumnHidden(hidden));
    QCOMPARE(table->rowHeight(0), 22);
    QCOMPARE(controller_->fileList().checkedCount(), 0);

    // The same tree without the rear file: single-file mode.
    QFile::remove(folder_ + "/DCIM/rec_141023_100300_2.mp4");
    chooseFolder();
    QVERIFY(!state_.rear_files);
    QVERIFY(state_.single_file_mode);
}

void TestLibraryController::folderDialogStartsAtHomeThenAtLastFolder() {
    chooseFolder();
    // The first dialog opens at home because init cleared the settings; the second opens at the
    // folder chosen before it.
    controller_->btnFolderChoiceClick(); // cancelled
    QCOMPARE(dialogs_->file_requests.size(), 2);
    QCOMPARE(dialogs_->file_requests[0].directory_or_proposed_path, QDir::homePath());
    QCOMPARE(dialogs_->file_requests[1].directory_or_proposed_path, folder_);
    QVERIFY(!state_.first_folder);
}

void TestLibraryController::cancelledOrEmptyFolderChangesNothing() {
    chooseFolder();
    const QStringList before = column(FileListGrid::kNameColumn);
    controller_->btnFolderChoiceClick(); // cancelled
    QCOMPARE(column(FileListGrid::kNameColumn), before);
    QVERIFY(dialogs_->messages.isEmpty());

    // An empty folder gives one plain "File Not Found" and keeps the earlier list.
    dialogs_->folder_answers.enqueue(dir_.path() + "/nothing-here");
    QDir().mkpath(dir_.path() + "/nothing-here");
    controller_->btnFolderChoiceClick();
    QCOMPARE(dialogs_->messageTexts(), QStringList{"File Not Found"});
    QCOMPARE(dialogs_->messages[0].kind, MessageKind::Plain);
    QCOMPARE(column(FileListGrid::kNameColumn), before);
}

void TestLibraryController::folderThatCannotBeReadSaysWhy() {
    chooseFolder();
    const QStringList before = column(FileListGrid::kNameColumn);
    // Tests run as root, and chmod 000 does not stop root from reading a folder: a path that
    // is a file stands for the folder that cannot be read.
    const QString not_a_folder = dir_.filePath("not-a-folder");
    QFile file(not_a_folder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Goes past the dialog straight to the folder; the message has a fixed start, then the path
    // and a colon, then the system's reason.
    controller_->chooseFolder(not_a_folder);
    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].kind, MessageKind::Plain);
    QVERIFY2(dialogs_->messages[0].text.startsWith(
                 QStringLiteral("File Not Found\n\nThe folder could not be read:\n%1: ").arg(not_a_folder)),
             qPrintable(dialogs_->messages[0].text));
    QCOMPARE(column(FileListGrid::kNameColumn), before);
}

void TestLibraryController::headerClicksSortTheFolderList() {
    // Before any folder choice a header click has nothing to sort.
    controller_->List_OnClickSort(2);
    QCOMPARE(controller_->fileList().rowCount(), 1);
    QVERIFY(dialogs_->messages.isEmpty());

    chooseFolder();
    auto* header = page_->ui().asgrdFileList->horizontalHeader();
    const auto click = [header](int section) {
        // Clicks 5 px into the section at half the header's height; the resize and show give the
        // sections real positions.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    header->parentWidget()->resize(600, 300);
    page_->show();
    // The scan leaves the sort on section 3; a first click on the Date section sorts newest first:
    // 10:05, 10:04, 10:03, 10:01, 10:00.
    QCOMPARE(header->sortIndicatorSection(), 3);
    click(2);
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(column(FileListGrid::kNameColumn),
             QStringList({"evt_141023_100500_1.mp4", "emg_141023_100400_1.mp4", "rec_141023_100300_1.mp4",
                          "evt_141023_100100_1.mp4", "ini_141023_100000_1.mp4"}));
    click(2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(column(FileListGrid::kNameColumn).first(), QStringLiteral("ini_141023_100000_1.mp4"));
    // Clicking the kind section after Date also starts descending, NOR before EVT before EMG.
    click(3);
    QCOMPARE(column(FileListGrid::kKindColumn), QStringList({"NOR", "NOR", "EVT", "EVT", "EMG"}));
    QCOMPARE(column(FileListGrid::kNameColumn).first(), QStringLiteral("ini_141023_100000_1.mp4"));
    click(1); // "No" does not sort
    QCOMPARE(column(FileListGrid::kKindColumn), QStringList({"NOR", "NOR", "EVT", "EVT", "EMG"}));
}

void TestLibraryController::checkAllChecksEveryRow() {
    chooseFolder();
    page_->show();
    auto& header = controller_->fileList().header();
    // 8 px into section 0 at y 10 is the header's check-all box; a second click there unchecks
    // every row.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(0) + 8, 10));
    QVERIFY(header.isAllChecked());
    QCOMPARE(controller_->fileList().checkedCount(), 5);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(0) + 8, 10));
    QCOMPARE(controller_->fileList().checkedCount(), 0);
    controller_->fileList().setChecked(3, true);
    QCOMPARE(controller_->fileList().firstCheckedRow(), 3);
    // Continuous View asks once for the first checked row, here row 3.
    QSignalSpy first_checked(controller_.get(), &LibraryController::firstCheckedRowRequested);
    QTest::mouseClick(page_->ui().btnContView, Qt::LeftButton);
    QCOMPARE(first_checked.size(), 1);
}

// A checked (or selected) row's yellow text stands out from its blue shading at 4.5:1 or
// better, as WCAG asks of text, from the top of the row to its bottom.
void TestLibraryController::checkedRowsReadWell() {
    chooseFolder();
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    controller_->fileList().setChecked(2, true);
    QTableWidget& table = *page_->ui().asgrdFileList;
    // List row 2 is table row 1; only that one cell is grabbed and tested.
    const QRect cell = table.visualItemRect(table.item(1, FileListGrid::kNameColumn));
    const QImage picture = table.viewport()->grab(cell).toImage().convertToFormat(QImage::Format_RGB32);
    // Set the variable to a folder to keep a screenshot of the window for a look by eye.
    if (const QString folder = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR"); !folder.isEmpty())
        table.window()->grab().save(QDir(folder).filePath(QStringLiteral("checked-rows.png")));
    const auto luminance = [](QRgb rgb) {
        // Relative luminance of sRGB: each channel is linearised, then weighted 0.2126, 0.7152 and
        // 0.0722.
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
    };
    int text_pixels = 0;
    double worst = 100;
    for (int y = 0; y < picture.height() - 1; ++y) {
        // The shading of this line of the row, at its left edge where no text is.
        const QRgb ground = picture.pixel(1, y);
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // The cores of the yellow letters (their anti-aliased edges blend into the shading).
            if (qRed(pixel) < 240 || qGreen(pixel) < 240 || qBlue(pixel) > 60)
                continue;
            ++text_pixels;
            const double a = luminance(pixel), b = luminance(ground);
            // Contrast ratio (lighter + 0.05) / (darker + 0.05); worst starts at 100, above the
            // highest ratio of 21.
            worst = std::min(worst, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
        }
    }
    // At least 21 core pixels must be found, so the contrast check cannot pass on no text at all.
    QVERIFY2(text_pixels > 20, qPrintable(QString::number(text_pixels)));
    QVERIFY2(worst >= 4.5, qPrintable(QString::number(worst)));
}

void TestLibraryController::makeDbThatReadsNothingKeepsLibrary_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason"); // in the message

    // how picks the way the second build finds nothing to read; reason is part of the message it
    // must give.
    QTest::newRow("no row checked") << "none checked"
                                    << "There is no file for making database\n\nNo row";
    QTest::newRow("no folder chosen") << "empty list"
                                      << "There is no file for making database\n\nThe file list";
    // The card pulled out (or its folder moved away) after the folder choice.
    QTest::newRow("card pulled out") << "vanished"
                                     << "none of the 5 checked recordings could be read";
}

void TestLibraryController::makeDbThatReadsNothingKeepsLibrary() {
    QFETCH(QString, how);
    QFETCH(QString, reason);

    // The library as the reader of real files builds it, so a vanished file cannot be read.
    makeController(dir_.filePath(QStringLiteral("nothing-%1.db").arg(QTest::currentDataTag())),
                   [fake = recordings_.reader()](const QString& path) {
                       if (!QFile::exists(path))
                           return SampleRecords{false, QStringLiteral("No such file"), {}, 0};
                       return fake(path);
                   });
    chooseFolder();
    // A first full build must succeed, so the later failure can be seen to leave its five
    // recordings in place.
    controller_->fileList().setAllChecked(true);
    controller_->btnMakeDBClick();
    QCOMPARE(dialogs_->messageTexts(), QStringList{"Make database complete"});
    const auto count = [this] { return Library::open(controller_->databasePath()).allRecordings().size(); };
    QCOMPARE(count(), kRecordings.size());

    if (how == QLatin1String("none checked")) {
        controller_->fileList().setAllChecked(false);
    } else if (how == QLatin1String("empty list")) {
        controller_->fileList().clearRows();
    } else {
        // Moving the whole card makes all five checked paths vanish at once.
        QVERIFY(QDir().rename(folder_, folder_ + "-moved"));
        controller_->fileList().setAllChecked(true);
    }
    // Each Make DB asks once for playback to halt, even when nothing can be built.
    QSignalSpy halt(controller_.get(), &LibraryController::haltPlaybackRequested);
    controller_->btnMakeDBClick();
    QCOMPARE(halt.size(), 1);
    const QString message = dialogs_->messageTexts().last();
    QVERIFY2(message.contains(reason), qPrintable(message));
    // The message names the library's path with native separators.
    QVERIFY2(message.contains(QStringLiteral("The library %1 was left as it was.")
                                  .arg(QDir::toNativeSeparators(controller_->databasePath()))),
             qPrintable(message));
    if (how == QLatin1String("vanished"))
        QVERIFY2(message.contains("ini_141023_100000_1.mp4: No such file"), qPrintable(message));
    QCOMPARE(count(), kRecordings.size());
    // The busy cursor must be restored after a failed build too.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestLibraryController::makeDbRebuildsDamagedLibrary() {
    // A fixed pattern of 8192 bytes that is no database, kept so the moved-aside copy can be
    // compared byte for byte.
    QByteArray noise(8192, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char(i * 31 + 5);
    {
        QFile file(controller_->databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(noise), noise.size());
    }
    const QString sentence = QStringLiteral("The library %1 is damaged or not a Trevano library.")
                                 .arg(QDir::toNativeSeparators(controller_->databasePath()));
    // List All on the damaged file reports it damaged; the file is left in place.
    controller_->btnInitClick();
    QVERIFY2(dialogs_->messageTexts().last().startsWith(sentence),
             qPrintable(dialogs_->messageTexts().last()));

    chooseFolder();
    controller_->fileList().setAllChecked(true);
    // Make DB moves the damaged file aside under a ".damaged-" name beside it and builds a new
    // library.
    controller_->btnMakeDBClick();
    const QString message = dialogs_->messageTexts().last();
    QVERIFY2(message.startsWith("Make database complete\n\n"), qPrintable(message));
    const QStringList aside =
        QDir(dir_.path())
            .entryList({QFileInfo(controller_->databasePath()).fileName() + ".damaged-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY2(message.contains(
                 QStringLiteral("moved aside to %1").arg(QDir::toNativeSeparators(dir_.filePath(aside[0])))),
             qPrintable(message));
    QFile kept(dir_.filePath(aside[0]));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The copy moved aside must be exactly the bytes written at the start.
    QVERIFY(kept.readAll() == noise);

    // The new library lists all five recordings, plus the extra row.
    controller_->btnInitClick();
    QCOMPARE(controller_->fileList().rowCount(), kRecordings.size() + 1);
}

void TestLibraryController::makeDbBuildsCheckedRows() {
    chooseFolder();
    auto& list = controller_->fileList();
    // In the kind-sorted list, rows 2, 4 and 5 are evt_141023_100100, ini and rec.
    list.setChecked(2, true);
    list.setChecked(4, true);
    list.setChecked(5, true);
    QTest::mouseClick(page_->ui().btnMakeDB, Qt::LeftButton);
    QCOMPARE(dialogs_->messageTexts(), QStringList{"Make database complete"});
    QCOMPARE(page_->ui().prgMakeDB->maximum(), 3);
    QCOMPARE(page_->ui().prgMakeDB->value(), 3);
    // After the build, the bar ends at 3 of 3 and the label shows the last built file without its
    // extension.
    QCOMPARE(page_->ui().dB_FileName->text(), QStringLiteral("rec_141023_100300_1"));
    QVERIFY(!QGuiApplication::overrideCursor());

    Library library = Library::open(controller_->databasePath());
    QStringList stored;
    for (const auto& recording : library.allRecordings())
        stored << QStringLiteral("%1 %2 %3 %4")
                      .arg(recording.fname)
                      .arg(recording.evttype)
                      .arg(recording.ctime_time)
                      .arg(recording.size);
    // evttype is 1 for evt and 0 for ini and rec; ctime_time is seconds of the day: 10:01:00 is
    // 36060, 10:00:00 is 36000, 10:03:00 is 36180.
    QCOMPARE(stored, QStringList({"evt_141023_100100_1.mp4 1 36060 9", "ini_141023_100000_1.mp4 0 36000 9",
                                  "rec_141023_100300_1.mp4 0 36180 9"}));
    // Two samples for each of the three recordings.
    QCOMPARE(library.sampleCount(), 6);
}

void TestLibraryController::makeDbProgressBarEnds_data() {
    QTest::addColumn<int>("checked_rows");
    QTest::addColumn<bool>("full"); // the bar ends full (something was built) or empty

    QTest::newRow("one row") << 1 << true;
    QTest::newRow("no row") << 0 << false;
    QTest::newRow("two rows") << 2 << true;
}

void TestLibraryController::makeDbProgressBarEnds() {
    QFETCH(int, checked_rows);
    QFETCH(bool, full);

    chooseFolder();
    // Checks rows 1 to checked_rows; with 0 no row is checked.
    for (int row = 1; row <= checked_rows; ++row)
        controller_->fileList().setChecked(row, true);
    QTest::mouseClick(page_->ui().btnMakeDB, Qt::LeftButton);
    auto* bar = page_->ui().prgMakeDB;
    // An empty range (0..0) is drawn as a busy animation that never ends.
    QVERIFY2(bar->maximum() > bar->minimum(),
             qPrintable(QStringLiteral("range %1..%2").arg(bar->minimum()).arg(bar->maximum())));
    // With rows built the bar ends at its maximum; with nothing built it ends at its minimum, but
    // its range must still be non-empty.
    QCOMPARE(bar->value(), full ? bar->maximum() : bar->minimum());
}

void TestLibraryController::makeDbFailureKeepsLibraryAndSaysWhy() {
    chooseFolder();
    controller_->fileList().setAllChecked(true);
    controller_->btnMakeDBClick();
    // The controller is made again, now with ini unreadable, on the same database path init used,
    // so the second build replaces the first library.
    recordings_.unreadable << QStringLiteral("ini_141023_100000_1.mp4");
    makeController(dir_.filePath("makeDbFailureKeepsLibraryAndSaysWhy.db"), recordings_.reader());
    chooseFolder();
    controller_->fileList().setAllChecked(true);
    controller_->btnMakeDBClick();
    // An unreadable recording is left out and named with the reason; the others are built.
    QCOMPARE(dialogs_->messages.last().kind, MessageKind::Warning);
    // The reason for the unreadable file comes from the FakeRecordings reader.
    QVERIFY2(dialogs_->messages.last().text.contains("ini_141023_100000_1.mp4: Permission denied"),
             qPrintable(dialogs_->messages.last().text));
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        Library library = Library::open(controller_->databasePath());
        const QStringList checked_names = [this] {
            QStringList names;
            for (const BuildEntry& entry : controller_->fileList().checkedEntries())
                names << entry.name;
            return names;
        }();
        QStringList stored;
        for (const auto& recording : library.allRecordings())
            stored << recording.fname;
        QVERIFY(!stored.contains(QStringLiteral("ini_141023_100000_1.mp4")));
        // Every checked recording but ini is stored: four of five.
        QCOMPARE(stored.size(), checked_names.size() - 1);
    }

    // A library that cannot be written fails the build and says so.
    const QString folder_in_the_way = dir_.filePath("makeDbFailureFolder.db");
    QVERIFY(QDir().mkpath(folder_in_the_way));
    makeController(folder_in_the_way, recordings_.reader());
    chooseFolder();
    controller_->fileList().setAllChecked(true);
    controller_->btnMakeDBClick();
    QCOMPARE(dialogs_->messages.last().kind, MessageKind::Error);
    QVERIFY2(dialogs_->messages.last().text.contains("left as it was"),
             qPrintable(dialogs_->messages.last().text));
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestLibraryController::searchMessages() {
    controller_->btnSearchClick();
    // Search before any library says so and must not create the database file; List All then adds
    // a second message.
    QCOMPARE(dialogs_->messageTexts(), QStringList{"blackbox.db does not exist. Click MakeDB to create it."});
    QVERIFY(!QFile::exists(controller_->databasePath()));
    controller_->btnInitClick();
    QCOMPARE(dialogs_->messageTexts().size(), 2);

    auto& ui = page_->ui();
    // A start date after the end date is refused before any query.
    ui.chkTime->setChecked(true);
    ui.AdvSmoothDatePicker1->setDate(QDate(2014, 10, 24));
    ui.AdvSmoothDatePicker2->setDate(QDate(2014, 10, 23));
    controller_->btnSearchClick();
    QCOMPARE(dialogs_->messageTexts().last(), QStringLiteral("Check to Start and End Time."));

    {
        // An empty library: both tables, no row.
        Library::createEmpty(controller_->databasePath());
    }
    // With no conditions, the empty library gives the no-rows message and the list keeps only the
    // extra row.
    ui.chkTime->setChecked(false);
    controller_->btnSearchClick();
    QCOMPARE(dialogs_->messageTexts().last(), QStringLiteral("There are no rows in the database"));
    QCOMPARE(controller_->fileList().rowCount(), 1);
}

void TestLibraryController::searchFillsFromLibraryAndHeaderClickReturnsToFolder() {
    chooseFolder();
    controller_->fileList().setAllChecked(true);
    controller_->btnMakeDBClick();

    auto& ui = page_->ui();
    // Event and EMG types on 2014-10-23 with g-sensor X over 1.1 leave out ini and rec, which list
    // as NOR.
    ui.chkEvtType->setChecked(true);
    ui.chkEvtTypeEvent->setChecked(true);
    ui.chkEvtTypeEMG->setChecked(true);
    ui.chkTime->setChecked(true);
    ui.AdvSmoothDatePicker1->setDate(QDate(2014, 10, 23));
    ui.AdvSmoothDatePicker2->setDate(QDate(2014, 10, 23));
    ui.chkGSensor->setChecked(true);
    ui.edtMGX->setText("1.1");
    controller_->btnSearchClick();
    QStringList found = column(FileListGrid::kNameColumn);
    found.sort();
    QCOMPARE(found,
             QStringList({"emg_141023_100400_1.mp4", "evt_141023_100100_1.mp4", "evt_141023_100500_1.mp4"}));
    // The row's time is 10:0x:xx, whatever its date pattern; search results come back unchecked.
    QCOMPARE(controller_->fileList().dateTimeText(1).right(9),
             QStringLiteral(" 10:0") + controller_->fileList().dateTimeText(1).right(4));
    QCOMPARE(controller_->fileList().checkedCount(), 0);

    ui.edtMGX->setText("1.2"); // 200 counts are 1.1496 g
    controller_->btnSearchClick();
    // The library holds recordings: the search found none, the library is not empty.
    QCOMPARE(dialogs_->messageTexts().last(),
             QStringLiteral("No recording matches the search conditions. The library holds 5 recordings: "
                            "change the conditions, or click List All to list them all."));
    QCOMPARE(controller_->fileList().rowCount(), 1);

    // A header click while search results show returns the list to the folder's five rows.
    controller_->List_OnClickSort(3);
    QCOMPARE(controller_->fileList().rowCount(), 6);
}

void TestLibraryController::layoutViewsAndParkingControlsFilterTheList_data() {
    // Layout and views are chosen by the items' texts; parking_only also ticks the parking event
    // type.
    QTest::addColumn<QString>("layout"); // the item's text
    QTest::addColumn<QString>("views");  // the item's text
    QTest::addColumn<bool>("parking_only");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("any") << "Any"
                         << "Any" << false
                         << QStringList{"2023-01-01_12-30-05-front.mp4", "2023_0101_120000_001F.MP4",
                                        "2023_0101_230000_005A.MP4", "rec_230101_120000_1.mp4"};
    QTest::newRow("novatek") << "novatek"
                             << "Any" << false
                             << QStringList{"2023_0101_120000_001F.MP4", "2023_0101_230000_005A.MP4"};
    QTest::newRow("tesla") << "tesla"
                           << "Any" << false << QStringList{"2023-01-01_12-30-05-front.mp4"};
    QTest::newRow("2 views") << "Any"
                             << "2" << false
                             << QStringList{"2023_0101_230000_005A.MP4", "rec_230101_120000_1.mp4"};
    QTest::newRow("1 view") << "Any"
                            << "1" << false << QStringList{"2023_0101_120000_001F.MP4"};
    QTest::newRow("4+ views") << "Any"
                              << "4+" << false << QStringList{"2023-01-01_12-30-05-front.mp4"};
    QTest::newRow("parking") << "Any"
                             << "Any" << true << QStringList{"2023_0101_230000_005A.MP4"};
    QTest::newRow("trevano, 1 view matches nothing") << "trevano"
                                                     << "1" << false << QStringList{};
}

void TestLibraryController::layoutViewsAndParkingControlsFilterTheList() {
    QFETCH(QString, layout);
    QFETCH(QString, views);
    QFETCH(bool, parking_only);
    QFETCH(QStringList, listed);

    // A library of several makes' recordings; their views lie beside them on the disk.
    const QString card = dir_.filePath(QStringLiteral("makes-%1").arg(QTest::currentDataTag()));
    // Four recordings with 2, 1, 2 and 4 views; the views other than the first exist only as files
    // on disk, not as rows.
    const QList<QStringList> recordings{
        {"DCIM/rec_230101_120000_1.mp4", "DCIM/rec_230101_120000_2.mp4"},
        {"Movie/2023_0101_120000_001F.MP4"},
        {"Movie/Parking/2023_0101_230000_005A.MP4", "Movie/Parking/2023_0101_230000_006B.MP4"},
        {"TeslaCam/SavedClips/2023-01-01_12-31-00/2023-01-01_12-30-05-front.mp4",
         "TeslaCam/SavedClips/2023-01-01_12-31-00/2023-01-01_12-30-05-back.mp4",
         "TeslaCam/SavedClips/2023-01-01_12-31-00/2023-01-01_12-30-05-left_repeater.mp4",
         "TeslaCam/SavedClips/2023-01-01_12-31-00/2023-01-01_12-30-05-right_repeater.mp4"}};
    {
        Library::createEmpty(controller_->databasePath());
        SqliteDatabase database(controller_->databasePath(), OpenMode::ExistingOnly);
        LibraryRepository repository(database);
        for (const QStringList& views : recordings) {
            for (const QString& view : views)
                writeFile(card + QLatin1Char('/') + view, QDateTime(QDate(2023, 1, 1), QTime(12, 0)));
            LibraryRecording row;
            row.fname = QFileInfo(views.first()).fileName();
            // The row's path is the folder of the first view, where the others lie beside it.
            row.path = QFileInfo(card + QLatin1Char('/') + views.first()).path();
            row.size = QStringLiteral("9");
            // Only the four-view recording is stored as evttype 1; the one under Parking is stored
            // as 0, yet the parking filter lists it.
            row.evttype = views.first().startsWith(QLatin1String("TeslaCam")) ? 1 : 0;
            repository.insertRecording(row);
        }
    }

    auto& ui = page_->ui();
    // The choices the page offers, in the order of the layout rules.
    QStringList layouts;
    for (int i = 0; i < ui.cmbSearchLayout->count(); ++i)
        layouts << ui.cmbSearchLayout->itemText(i);
    // Eight layout choices in this order, and five choices of view count.
    QCOMPARE(layouts,
             (QStringList{"Any", "trevano", "novatek", "blackvue", "70mai", "thinkware", "tesla", "gopro"}));
    QCOMPARE(ui.cmbSearchViews->count(), 5);

    ui.cmbSearchLayout->setCurrentIndex(ui.cmbSearchLayout->findText(layout));
    ui.cmbSearchViews->setCurrentIndex(ui.cmbSearchViews->findText(views));
    // findText returns -1 for a text the combo lacks, so both choices must exist.
    QVERIFY(ui.cmbSearchLayout->currentIndex() >= 0 && ui.cmbSearchViews->currentIndex() >= 0);
    if (parking_only) {
        ui.chkEvtType->setChecked(true);
        ui.chkEvtTypeParking->setChecked(true);
    }
    controller_->btnSearchClick();
    QStringList found = column(FileListGrid::kNameColumn);
    found.sort();
    QCOMPARE(found, listed);
    // A search that finds nothing gives the counted message with 4 recordings; a search that finds
    // something gives no message.
    if (listed.isEmpty())
        QVERIFY(dialogs_->messageTexts().last().startsWith(
            QStringLiteral("No recording matches the search conditions. The library holds 4 recordings")));
    else
        QVERIFY(dialogs_->messageTexts().isEmpty());

    // List All is every recording, whatever the controls say.
    controller_->btnInitClick();
    // Four recordings plus the extra row.
    QCOMPARE(controller_->fileList().rowCount(), 5);
}

void TestLibraryController::noRowsSaysWhetherTheLibraryIsEmpty_data() {
    QTest::addColumn<int>("built_rows"); // recordings put into the library first
    QTest::addColumn<bool>("list_all");  // List All rather than Search
    QTest::addColumn<QString>("message");

    // An empty library gives this one message for Search and List All alike; otherwise the message
    // counts the recordings, in the singular for one.
    const QString empty = QStringLiteral("There are no rows in the database");
    QTest::newRow("empty library, search") << 0 << false << empty;
    QTest::newRow("empty library, list all") << 0 << true << empty;
    QTest::newRow("one recording, search") << 1 << false
                                           << "No recording matches the search conditions. The library holds "
                                              "1 recording: change the conditions, or click List All to list "
                                              "them all.";
    QTest::newRow("five recordings, search")
        << 5 << false
        << "No recording matches the search conditions. The library "
           "holds 5 recordings: change the conditions, or click List All "
           "to list them all.";
}

void TestLibraryController::noRowsSaysWhetherTheLibraryIsEmpty() {
    QFETCH(int, built_rows);
    QFETCH(bool, list_all);
    QFETCH(QString, message);

    if (built_rows > 0) {
        chooseFolder();
        for (int row = 1; row <= built_rows; ++row)
            controller_->fileList().setChecked(row, true);
        controller_->btnMakeDBClick();
        QCOMPARE(dialogs_->messageTexts(), QStringList{"Make database complete"});
    } else {
        Library::createEmpty(controller_->databasePath());
    }
    auto& ui = page_->ui();
    // Conditions no recording meets: a day before any of them.
    ui.chkTime->setChecked(true);
    ui.AdvSmoothDatePicker1->setDate(QDate(2001, 1, 1));
    ui.AdvSmoothDatePicker2->setDate(QDate(2001, 1, 1));
    if (list_all)
        QTest::mouseClick(ui.btnInit, Qt::LeftButton);
    else
        QTest::mouseClick(ui.btnSearch, Qt::LeftButton);
    QCOMPARE(dialogs_->messageTexts().last(), message);
    // Every case is an Information message and leaves only the extra row.
    QCOMPARE(dialogs_->messages.last().kind, MessageKind::Information);
    QCOMPARE(controller_->fileList().rowCount(), 1);
}

void TestLibraryController::thresholdThatIsNotANumberRunsNoQuery() {
    chooseFolder();
    controller_->fileList().setAllChecked(true);
    controller_->btnMakeDBClick();
    controller_->btnInitClick();
    const QStringList listed = column(FileListGrid::kNameColumn);
    auto& ui = page_->ui();
    ui.chkSpeed->setChecked(true);
    // Empty, a lone minus, a lone dot and two dots must each give exactly one "not a number"
    // message and leave the list as it was.
    for (const QString text : {"", "-", ".", "1.2.3"}) {
        ui.edtMSpeed->setText(text);
        const int messages = int(dialogs_->messages.size());
        controller_->btnSearchClick();
        QCOMPARE(dialogs_->messages.size(), messages + 1);
        QVERIFY2(dialogs_->messages.last().text.contains("not a number"),
                 qPrintable(dialogs_->messages.last().text));
        QCOMPARE(column(FileListGrid::kNameColumn), listed);
    }
}

void TestLibraryController::doubleClickAsksPlaybackForTheRow() {
    chooseFolder();
    QSignalSpy play(controller_.get(), &LibraryController::playListRowRequested);
    // Rows 0 and 9 lie outside the list's rows 1 to 5 and ask nothing.
    controller_->asgrdFileListDblClickCell(0, 2);
    controller_->asgrdFileListDblClickCell(9, 2);
    QCOMPARE(play.size(), 0);
    emit page_->ui().asgrdFileList->cellDoubleClicked(2, 1);
    QCOMPARE(play.size(), 1);
    // Table row 2 is list row 3; selectFileNameCell maps back the same way.
    QCOMPARE(play[0][0].toInt(), 3);
    controller_->fileList().selectFileNameCell(3);
    QCOMPARE(page_->ui().asgrdFileList->currentRow(), 2);
}

void TestLibraryController::thresholdKeyFilter() {
    auto* edit = page_->ui().edtMGX;
    edit->clear();
    QTest::keyClicks(edit, "a1,5x-b .9");
    // Letters, commas and x are dropped; digits, minus, space and dot are kept.
    QCOMPARE(edit->text(), QStringLiteral("15- .9"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("15- ."));
    QTest::keyClicks(page_->ui().edtMSpeed, "q7");
    // The speed field already holds 100: q is dropped and 7 is appended.
    QCOMPARE(page_->ui().edtMSpeed->text(), QStringLiteral("1007"));
}

void TestLibraryController::emptyListShowsHowToBegin() {
    page_->show();
    // Found by object name; the hint must show as plain text and name both ways to begin.
    auto* hint = page_->findChild<QLabel*>(QStringLiteral("lblFileListHint"));
    QVERIFY(hint);
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->textFormat(), Qt::PlainText);
    QVERIFY2(hint->text().contains(QStringLiteral("click \"Folder\"")), qPrintable(hint->text()));
    QVERIFY2(hint->text().contains(QStringLiteral("drop a folder or an MP4 file on this window")),
             qPrintable(hint->text()));
    // It lies over the empty list.
    QVERIFY(page_->ui().asgrdFileList->viewport()->rect().contains(hint->geometry().center()));

    chooseFolder();
    // Hidden once the list has rows, shown again with the no-match text, hidden after List All.
    QVERIFY(!hint->isVisible());

    // A search that finds nothing empties the list; the list then says why.
    controller_->fileList().setAllChecked(true);
    controller_->btnMakeDBClick();
    auto& ui = page_->ui();
    ui.chkTime->setChecked(true);
    ui.AdvSmoothDatePicker1->setDate(QDate(2001, 1, 1));
    ui.AdvSmoothDatePicker2->setDate(QDate(2001, 1, 1));
    controller_->btnSearchClick();
    QVERIFY(hint->isVisible());
    QVERIFY2(hint->text().startsWith(QStringLiteral("No recording matches the search conditions.")),
             qPrintable(hint->text()));
    controller_->btnInitClick();
    QVERIFY(!hint->isVisible());
}

void TestLibraryController::playingUncheckedRowsSaysWhy_data() {
    QTest::addColumn<QString>("how");     // "double-click" or "Continuous View"
    // -1 skips the folder choice, 0 chooses the folder but checks nothing, and any other value is
    // the list row to check.
    QTest::addColumn<int>("checked_row"); // 0: none; -1: no folder chosen
    QTest::addColumn<QString>("status");  // the status line's start afterwards

    QTest::newRow("double-click on an unchecked row")
        << "double-click" << 0 << "Row 2 is not checked, and only checked rows play: check its box first.";
    QTest::newRow("double-click on another row checked") << "double-click" << 3 << "Row 2 is not checked";
    QTest::newRow("double-click on a checked row") << "double-click" << 2 << "";
    QTest::newRow("continuous view, none checked")
        << "Continuous View" << 0
        << "Continuous View plays only checked rows, and none is checked: check the rows first.";
    QTest::newRow("continuous view, empty list")
        << "Continuous View" << -1
        << "Continuous View plays only checked rows, and the list is empty: choose a folder first.";
    QTest::newRow("continuous view, a row checked") << "Continuous View" << 4 << "";
}

void TestLibraryController::playingUncheckedRowsSaysWhy() {
    QFETCH(QString, how);
    QFETCH(int, checked_row);
    QFETCH(QString, status);

    if (checked_row >= 0)
        chooseFolder();
    if (checked_row > 0)
        controller_->fileList().setChecked(checked_row, true);
    auto& ui = page_->ui();
    // An action that is allowed must clear this text, which is why the empty status is compared
    // exactly.
    ui.lblStatus->setText(QStringLiteral("earlier words"));
    QSignalSpy play_row(controller_.get(), &LibraryController::playListRowRequested);
    QSignalSpy first_checked(controller_.get(), &LibraryController::firstCheckedRowRequested);
    if (how == QLatin1String("double-click")) {
        emit ui.asgrdFileList->cellDoubleClicked(1, FileListGrid::kNameColumn); // row 2
        // As before: playback is asked for the row all the same (it waits for the end of
        // what plays).
        QCOMPARE(play_row.size(), 1);
    } else {
        QTest::mouseClick(ui.btnContView, Qt::LeftButton);
        QCOMPARE(first_checked.size(), 1);
    }
    QCOMPARE(ui.lblStatus->textFormat(), Qt::PlainText);
    if (status.isEmpty())
        QCOMPARE(ui.lblStatus->text(), QString());
    else
        QVERIFY2(ui.lblStatus->text().startsWith(status), qPrintable(ui.lblStatus->text()));
    // The reason goes to the status line only, never to a dialog.
    QVERIFY(dialogs_->messages.isEmpty());
}

QTEST_MAIN(TestLibraryController)
#include "tst_library_controller.moc"
