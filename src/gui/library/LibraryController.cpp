/*
 * Links the search page to the file list and the library. Choosing a folder scans it into
 * folder_list_ and fills the list. Search and List All read recordings from the library into the
 * same list. MakeDB builds the library from the checked rows. The constructor sets date patterns,
 * key filters and layout choices, and only then calls connectPage to attach the page's signals.
 * Table rows are turned into list rows through FileListGrid before any row handler runs, because
 * trips add table rows of their own. Playback is asked for only through emitted signals, and
 * setting_ gives the library address that every library action opens.
 */
#include "gui/library/LibraryController.h"

#include "core/card/CardLayoutRegistry.h"
#include "core/common/DisplayName.h"
#include "core/events/EventSettingsStore.h"
#include "core/library/DatabaseError.h"
#include "core/library/FolderScanner.h"
#include "core/library/Library.h"
#include "core/library/LibraryDate.h"
#include "core/library/LibraryMessages.h"
#include "core/library/LibraryRecordReader.h"
#include "core/library/SearchCriteria.h"
#include "core/places/NamedPlaceStore.h"
#include "gui/common/BusyCursor.h"
#include "gui/common/UserDialogs.h"
#include "gui/common/UserPreferences.h"
#include "gui/library/FileListHeaderView.h"
#include "gui/library/LibrarySettingsDialog.h"
#include "gui/library/SearchConditionsPanel.h"
#include "gui/library/SearchPage.h"
#include "gui/library/ThresholdKeyFilter.h"
#include "gui/library/VehicleChoiceBox.h"
#include "gui/sensor/SpeedUnitSetting.h"

#include "ui_SearchPage.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>

#include <algorithm>
#include <utility>

namespace trevano {

namespace {

// The count picks the plural: 1 gives "1 recording:", 3 gives "3 recordings:".
QString noMatchMessage(int library_size) {
    return QStringLiteral("No recording matches the search conditions. The library holds %1 recording%2: "
                          "change the conditions, or click List All to list them all.")
        .arg(library_size)
        .arg(library_size == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

LibraryController::LibraryController(SearchPage& page, UserDialogs& dialogs, const SkinLibrary& skin,
                                     AppState& state, QString database_path, SampleRecordReader reader,
                                     QObject* parent)
    : QObject(parent)
    , page_(page)
    , dialogs_(dialogs)
    , state_(state)
    , reader_(std::move(reader))
    , file_list_(*page.ui().asgrdFileList, skin)
    , key_filter_(new ThresholdKeyFilter(this))
    , conditions_(new SearchConditionsPanel(&page)) {
    setting_.file_path = std::move(database_path);
    const QString locale_pattern = QLocale().dateFormat(QLocale::ShortFormat);
    // Both patterns come from the locale's short date format: one for the folder list and the date
    // pickers, the other for rows read from the library.
    date_pattern_ = ShortDatePattern::folderListPattern(locale_pattern);
    library_date_pattern_ = ShortDatePattern::libraryPattern(locale_pattern);
    auto& ui = page_.ui();
    for (auto* picker : {ui.AdvSmoothDatePicker1, ui.AdvSmoothDatePicker2})
        picker->setDisplayFormat(date_pattern_);
    for (auto* edit : {ui.edtMGX, ui.edtMGY, ui.edtMGZ, ui.edtMSpeed})
        edit->installEventFilter(key_filter_);
    ui.chkEvtTypeJPEG->hide();
    // Any, then each layout by the short name the scan prints; the item's data is the name.
    ui.cmbSearchLayout->addItem(QStringLiteral("Any"), QString());
    for (const QString& layout : CardLayoutRegistry::standard().names())
        ui.cmbSearchLayout->addItem(layout, layout);
    ui.lblStatus->setStyleSheet(QStringLiteral("color: #ffd27f;"));
    // Sets both the speed label and the conditions panel's unit from the stored setting.
    setSpeedUnit(SpeedUnitSetting::load());
    FormShow();
    // Signals are attached only after the widgets are set up.
    connectPage();
}

LibraryController::~LibraryController() = default;

void LibraryController::connectPage() {
    auto& ui = page_.ui();
    connect(ui.btnFolderChoice, &QPushButton::clicked, this, &LibraryController::btnFolderChoiceClick);
    connect(ui.btnMakeDB, &QPushButton::clicked, this, &LibraryController::btnMakeDBClick);
    connect(ui.btnSearch, &QPushButton::clicked, this, &LibraryController::btnSearchClick);
    connect(ui.btnSearchMore, &QPushButton::clicked, this, &LibraryController::btnSearchMoreClick);
    // The button is down, and says how many, while further conditions are on.
    connect(conditions_, &SearchConditionsPanel::conditionsChanged, this, [this] {
        const int on = conditions_->conditionsOn();
        page_.ui().btnSearchMore->setChecked(on > 0);
        page_.ui().btnSearchMore->setText(on > 0 ? QStringLiteral("More (%1)").arg(on) : QStringLiteral("More"));
    });
    connect(ui.btnInit, &QPushButton::clicked, this, &LibraryController::btnInitClick);
    connect(ui.btnLibrary, &QPushButton::clicked, this, &LibraryController::btnLibraryClick);
    connect(ui.cmbSearchVehicle, &VehicleChoiceBox::popupAboutToShow, this,
            &LibraryController::refreshVehicles);
    connect(ui.btnContView, &QPushButton::clicked, this, &LibraryController::btnContViewClick);
    // Presses on column 0 never arrive here because the header keeps them; List_OnClickSort
    // ignores every column but name and kind.
    connect(&file_list_.header(), &QHeaderView::sectionClicked, this, &LibraryController::List_OnClickSort);
    connect(&file_list_.header(), &FileListHeaderView::checkAllClicked, this,
            [this](bool checked) { asgrdFileListCheckBoxClick(0, 0, checked); });
    // The table's rows are the list's rows, plus (while trips are grouped) each trip's own row.
    connect(ui.asgrdFileList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only check-box changes matter here; any other item change is ignored.
        if (item->column() != FileListGrid::kCheckColumn)
            return;
        const bool checked = item->checkState() != Qt::Unchecked;
        if (file_list_.isTripTableRow(item->row())) {
            // A trip's box stands for all its recordings.
            file_list_.setTripChecked(*file_list_.tripOfTableRow(item->row()), checked);
            page_.ui().asgrdFileList->viewport()->update();
            return;
        }
        // The handler is given the list's row, which leaves trip rows out of the count.
        asgrdFileListCheckBoxClick(0, file_list_.rowOfTableRow(item->row()), checked);
    });
    connect(ui.chkTrips, &QPushButton::toggled, this, &LibraryController::chkTripsClick);
    connect(ui.asgrdFileList, &QTableWidget::cellClicked, this, [this](int table_row, int column) {
        // A click on a trip row's number cell opens or closes the trip; other single clicks do
        // nothing here.
        if (column == FileListGrid::kNumberColumn && file_list_.isTripTableRow(table_row))
            file_list_.toggleTrip(*file_list_.tripOfTableRow(table_row));
    });
    connect(ui.asgrdFileList, &QTableWidget::cellDoubleClicked, this, [this](int table_row, int column) {
        // A trip's row plays the whole trip, open or closed.
        if (file_list_.isTripTableRow(table_row)) {
            const int row = file_list_.recordingRowOfTableRow(table_row);
            // Row 0 means the trip row stands for no recording, so nothing is asked to play.
            if (row > 0) {
                showStatus({});
                emit playTripRowRequested(row);
            }
            return;
        }
        // For a recording's row, the column is passed on with the row as the list counts it.
        asgrdFileListDblClickCell(file_list_.rowOfTableRow(table_row), column);
    });
}

void LibraryController::FormShow() {
    // Both pickers start at today, so a date filter on untouched pickers covers today alone.
    page_.ui().AdvSmoothDatePicker1->setDate(QDate::currentDate());
    page_.ui().AdvSmoothDatePicker2->setDate(QDate::currentDate());
}

void LibraryController::btnFolderChoiceClick() {
    // This run's last folder, else the one recordings came from last time, else home.
    QString start = state_.first_folder ? QString() : last_folder_;
    if (start.isEmpty())
        start = UserPreferences::recordingFolder();
    if (start.isEmpty())
        start = QDir::homePath();
    const QString folder =
        dialogs_.existingDirectory(&page_, QStringLiteral("Choose the folder of the recordings"), start);
    // A cancelled dialog returns an empty path and changes nothing.
    if (folder.isEmpty())
        return;
    chooseFolder(folder);
}

void LibraryController::chooseFolder(const QString& folder) {
    // The folder is remembered in this run and in the preferences before the scan, even if the
    // scan then finds nothing.
    state_.first_folder = false;
    last_folder_ = folder;
    showStatus({});
    UserPreferences::setRecordingFolder(folder);

    BusyCursor busy;
    // A folder with rear files uses two-file mode; MakeDB reads single_file_mode when no reader
    // was given.
    state_.rear_files = FolderScanner::containsRearFiles(folder);
    state_.single_file_mode = !state_.rear_files;
    QStringList unreadable_folders;
    folder_list_ = FolderScanner::scan(folder, &unreadable_folders);
    // A new folder always starts sorted by kind, ascending, and the header arrow is set to match.
    sorter_.reset();
    sorter_.sortByKind(folder_list_);
    file_list_.header().setSortIndicator(FileListGrid::kKindColumn, Qt::AscendingOrder);
    // This message is shown only when nothing was found and some folder was unreadable. An empty
    // but readable folder gets the plain "File Not Found" from fillFromFolderList, and a partial
    // scan fills the list without comment.
    if (folder_list_.isEmpty() && !unreadable_folders.isEmpty()) {
        // Say why: a card pulled out or a folder that cannot be read is not an empty card.
        dialogs_.showMessage(&page_, MessageKind::Plain,
                             QStringLiteral("File Not Found\n\nThe folder could not be read:\n%1")
                                 .arg(unreadable_folders.join(QLatin1Char('\n'))));
        return;
    }
    fillFromFolderList();
}

void LibraryController::fillFromFolderList() {
    // On an empty folder list the file list keeps whatever rows it showed before.
    if (folder_list_.isEmpty()) {
        dialogs_.showMessage(&page_, MessageKind::Plain, QStringLiteral("File Not Found"));
        return;
    }
    file_list_.fillFromFolderList(folder_list_, date_pattern_);
}

void LibraryController::List_OnClickSort(int column) {
    // Before any folder choice there is nothing to sort: the list stays as it is.
    if (folder_list_.isEmpty() ||
        (column != FileListGrid::kNameColumn && column != FileListGrid::kKindColumn))
        return;
    // Only the name and kind columns sort; sorter_ keeps the direction, and the arrow is read back
    // from it after each sort.
    if (column == FileListGrid::kNameColumn) {
        // The name column sorts by time.
        sorter_.sortByTime(folder_list_);
        file_list_.header().setSortIndicator(column, sorter_.timeDescending() ? Qt::DescendingOrder
                                                                              : Qt::AscendingOrder);
    } else {
        sorter_.sortByKind(folder_list_);
        file_list_.header().setSortIndicator(column, sorter_.kindAscending() ? Qt::AscendingOrder
                                                                             : Qt::DescendingOrder);
    }
    fillFromFolderList();
}

void LibraryController::asgrdFileListCheckBoxClick(int column, int row, bool checked) {
    Q_UNUSED(column);
    // Row 0 is the header's check-all box.
    if (row == 0)
        file_list_.setAllChecked(checked);
    else
        // The box of the row's trip, if any, follows its recordings'.
        file_list_.setChecked(row, checked);
    // Checked rows are drawn in the selection colour.
    page_.ui().asgrdFileList->viewport()->update();
}

void LibraryController::asgrdFileListDblClickCell(int row, int column) {
    Q_UNUSED(column);
    // Rows outside the data rows, or rows without a file name, are ignored.
    if (row < 1 || row >= file_list_.rowCount() || file_list_.fileName(row).isEmpty())
        return;
    // An unchecked row still emits the play request; the status line explains that only checked
    // rows play.
    if (!file_list_.isChecked(row))
        showStatus(QStringLiteral("Row %1 is not checked, and only checked rows play: check its box first.")
                       .arg(row));
    else
        showStatus({});
    emit playListRowRequested(row);
}

void LibraryController::chkTripsClick(bool checked) {
    // Grouping reads each listed folder's names and the recordings' lengths.
    const BusyCursor busy;
    file_list_.setTripRows(checked ? FileListGrid::TripRows::Grouped : FileListGrid::TripRows::Off);
}

void LibraryController::btnContViewClick() {
    // The hint is set before the request, and the request is emitted even when nothing is checked.
    hintWhenNothingChecked(QStringLiteral("Continuous View"));
    emit firstCheckedRowRequested();
}

void LibraryController::hintWhenNothingChecked(const QString& action) {
    if (file_list_.checkedCount() > 0) {
        showStatus({});
        return;
    }
    // rowCount() counts the header as row 0, so a value above 1 means at least one data row.
    showStatus(
        file_list_.rowCount() > 1
            ? QStringLiteral("%1 plays only checked rows, and none is checked: check the rows first.")
                  .arg(action)
            : QStringLiteral("%1 plays only checked rows, and the list is empty: choose a folder first.")
                  .arg(action));
}

void LibraryController::showStatus(const QString& text) {
    page_.ui().lblStatus->setText(text);
}

std::optional<QString> LibraryController::cardVehicle(const QString& card_folder) {
    // A vehicle remembered for this card folder is returned without asking.
    const QString remembered = UserPreferences::cardVehicle(card_folder);
    if (!remembered.isEmpty())
        return remembered;
    const auto answer = dialogs_.askText(
        &page_, QStringLiteral("Vehicle"),
        QStringLiteral(
            "Which vehicle is the card in %1 from?\n\nIts recordings are added to the library on the "
            "server under this vehicle's name (a number plate, a fleet number). It is asked once "
            "for each card folder.")
            .arg(QDir::toNativeSeparators(card_folder)),
        QString());
    // A cancelled question gives no vehicle, and MakeDB stops.
    if (!answer)
        return std::nullopt;
    const QString vehicle = answer->trimmed();
    // A blank answer is not stored, so the question comes back next time.
    if (vehicle.isEmpty()) {
        dialogs_.showMessage(
            &page_, MessageKind::Information,
            QStringLiteral("MakeDB adds a card to the library on the server under its vehicle: "
                           "give the vehicle's name. %1")
                .arg(LibraryMessages::keptUnchanged(setting_.address())));
        return std::nullopt;
    }
    UserPreferences::setCardVehicle(card_folder, vehicle);
    return vehicle;
}

void LibraryController::btnMakeDBClick() {
    // Playback is halted before the library is built.
    emit haltPlaybackRequested();
    auto& ui = page_.ui();
    const QString address = setting_.address();

    // The list counts as filled when row 1 exists and names a file. An unfilled list gives no
    // entries, so the build reports NothingToBuild with the choose-a-folder text.
    const bool filled = file_list_.rowCount() > 1 && !file_list_.fileName(1).isEmpty();
    const QList<BuildEntry> entries = filled ? file_list_.checkedEntries() : QList<BuildEntry>{};
    // A library on a server holds many vehicles' cards: each card is added under its own.
    BuildOptions options;
    options.path_map = setting_.path_map;
    // The events kept with each recording are found with the user's thresholds.
    options.event_detection = EventSettingsStore::load();
    // The vehicle is asked only for a server library with something to add. The card folder is the
    // last folder chosen, or else the first entry's folder, as when the list came from the
    // library.
    if (setting_.isServer() && !entries.isEmpty()) {
        const QString card_folder = last_folder_.isEmpty() ? entries.first().folder : last_folder_;
        const auto vehicle = cardVehicle(card_folder);
        // Returns before the busy cursor and the progress bar change.
        if (!vehicle)
            return;
        options.vehicle = *vehicle;
    }
    BusyCursor busy;
    // One step per recording and never an empty range: a range of 0..0 draws the busy
    // animation, which would never end with one recording or none.
    ui.prgMakeDB->setRange(0, std::max(1, int(entries.size())));
    ui.prgMakeDB->setValue(0);
    // The total argument is unused. The shown name drops its last four characters, e.g.
    // "REC_0001.avi" shows as "REC_0001".
    const auto progress = [&ui](int done, int, const QString& name) {
        ui.prgMakeDB->setValue(done);
        ui.dB_FileName->setText(DisplayName::singleLine(name.left(name.size() - 4)));
        ui.dB_FileName->repaint();
    };
    try {
        // A reader given to the constructor wins; otherwise the mode found by the last folder scan
        // picks one.
        SampleRecordReader reader =
            reader_ ? reader_
                    : LibraryRecordReader::reader(state_.single_file_mode ? RecordingFileMode::SingleFile
                                                                          : RecordingFileMode::TwoFile);
        const BuildResult result = Library::build(address, entries, reader, options, progress);
        // The bar is filled to its maximum whenever the build ran, whatever it skipped.
        if (result.outcome != BuildResult::Outcome::NothingToBuild)
            ui.prgMakeDB->setValue(ui.prgMakeDB->maximum());
        if (result.outcome == BuildResult::Outcome::NothingToBuild) {
            dialogs_.showMessage(
                &page_, MessageKind::Information,
                QStringLiteral("There is no file for making database\n\n%1 %2")
                    .arg(filled ? QStringLiteral("No row of the file list is checked.")
                                : QStringLiteral("The file list holds no recording: choose a folder first."),
                         LibraryMessages::keptUnchanged(address)));
            return;
        }
        // The good recordings are in the library; say which ones are not, and why.
        constexpr int kListedAtMost = 20;
        QStringList lines;
        for (const SkippedRecording& skipped : result.skipped.mid(0, kListedAtMost))
            lines << QStringLiteral("%1: %2").arg(DisplayName::singleLine(skipped.name),
                                                  DisplayName::singleLine(skipped.reason));
        if (result.skipped.size() > kListedAtMost)
            lines << QStringLiteral("... and %1 more").arg(result.skipped.size() - kListedAtMost);
        // NothingRead reports either the unchanged library or where the damaged one is kept.
        if (result.outcome == BuildResult::Outcome::NothingRead) {
            dialogs_.showMessage(
                &page_, MessageKind::Warning,
                QStringLiteral("MakeDB read nothing: none of the %1 checked recordings could "
                               "be read. %2\n\n%3")
                    .arg(entries.size())
                    .arg(
                        result.damaged_library_kept_as.isEmpty()
                            ? LibraryMessages::keptUnchanged(address)
                            : QStringLiteral("The damaged library could not be moved back and is kept as %1.")
                                  .arg(QDir::toNativeSeparators(result.damaged_library_kept_as)),
                        lines.join(QLatin1Char('\n'))));
            return;
        }
        // Added to the final message only when a damaged library was moved aside.
        const QString moved_aside = result.damaged_library_kept_as.isEmpty()
                                        ? QString()
                                        : QStringLiteral("\n\n%1").arg(LibraryMessages::movedAside(
                                              address, result.damaged_library_kept_as));
        // A server's library keeps what it held: say what this card added, and to whom.
        const QString added =
            setting_.isServer()
                ? QStringLiteral("\n\n%1 recording%2 of the vehicle \"%3\" added to %4; %5 %6 in the library "
                                 "already.")
                      .arg(result.recordings)
                      .arg(result.recordings == 1 ? QString() : QStringLiteral("s"))
                      .arg(DisplayName::singleLine(options.vehicle),
                           LibraryAddress::parse(address).displayText())
                      .arg(result.already_in_library)
                      .arg(result.already_in_library == 1 ? QStringLiteral("was") : QStringLiteral("were"))
                : QString();
        // The vehicle choices are refreshed on both completion paths, since a server build may
        // have added a vehicle.
        refreshVehicles();
        if (result.skipped.isEmpty()) {
            dialogs_.showMessage(&page_, MessageKind::Information,
                                 QStringLiteral("Make database complete") + added + moved_aside);
            return;
        }
        // QString::arg fills the lowest placeholder first, so %1 is the skipped count, %2 the
        // entries and %3 the lines. The two-argument arg fills %3 and %4, which puts the added and
        // moved-aside text after "complete".
        dialogs_.showMessage(
            &page_, MessageKind::Warning,
            QStringLiteral("Make database complete%4\n\n%1 of %2 recordings could not be read and "
                           "are not in the library:\n%3")
                .arg(result.skipped.size())
                .arg(entries.size())
                .arg(lines.join(QLatin1Char('\n')), added + moved_aside));
    } catch (const LibraryBuildError& error) {
        // A server keeps the recordings added before the failure; its message says so.
        dialogs_.showMessage(
            &page_, MessageKind::Error,
            error.effect() == LibraryBuildError::Effect::LibraryUnchanged
                ? QStringLiteral("MakeDB failed: %1\n\nThe library was left as it was before.")
                      .arg(error.message())
                : QStringLiteral("MakeDB failed: %1").arg(error.message()));
    } catch (const DatabaseError& error) {
        // A server lost in the midst of a card: each recording added before is whole.
        dialogs_.showMessage(&page_, MessageKind::Error,
                             QStringLiteral("MakeDB failed: %1").arg(error.message()));
    }
}

std::optional<double> LibraryController::threshold(const QString& text, const QString& what) {
    // A value that is not a number shows a message naming the threshold, with a sample value, and
    // returns empty so the search stops.
    const auto value = SearchCriteria::parseThreshold(text);
    if (!value)
        dialogs_.showMessage(
            &page_, MessageKind::Information,
            QStringLiteral("The %1 threshold \"%2\" is not a number. Enter a number such as %3.")
                .arg(what, text,
                     what == QLatin1String("speed") ? QStringLiteral("100") : QStringLiteral("0.5")));
    return value;
}

void LibraryController::btnSearchClick() {
    auto& ui = page_.ui();
    SearchCriteria criteria;
    criteria.date_filter = ui.chkTime->isChecked();
    criteria.from = ui.AdvSmoothDatePicker1->date();
    criteria.to = ui.AdvSmoothDatePicker2->date();
    // An end date before the start date stops the search only while the date filter is on; the
    // same day on both is allowed.
    if (criteria.date_filter && criteria.to < criteria.from) {
        dialogs_.showMessage(&page_, MessageKind::Information,
                             QStringLiteral("Check to Start and End Time."));
        return;
    }
    criteria.kind_filter = ui.chkEvtType->isChecked();
    criteria.all_kinds = ui.chkEvtTypeAll->isChecked();
    criteria.normal = ui.chkEvtTypeNormal->isChecked();
    criteria.event = ui.chkEvtTypeEvent->isChecked();
    criteria.manual = ui.chkEvtTypeEMG->isChecked();
    criteria.parking = ui.chkEvtTypeParking->isChecked();
    criteria.layout = ui.cmbSearchLayout->currentData().toString();
    // The list's items are in the order of the choices: Any, 1, 2, 3, 4+.
    criteria.views =
        SearchViewCount(std::clamp(ui.cmbSearchViews->currentIndex(), 0, int(SearchViewCount::FourOrMore)));
    criteria.vehicles = ui.cmbSearchVehicle->checkedVehicles();
    // X, Y and Z must all parse; the first failure shows its message and stops the search, and the
    // filter is set only once all three are read.
    if (ui.chkGSensor->isChecked()) {
        const auto x = threshold(ui.edtMGX->text(), QStringLiteral("G-sensor X"));
        if (!x)
            return;
        const auto y = threshold(ui.edtMGY->text(), QStringLiteral("G-sensor Y"));
        if (!y)
            return;
        const auto z = threshold(ui.edtMGZ->text(), QStringLiteral("G-sensor Z"));
        if (!z)
            return;
        criteria.gsensor_filter = true;
        criteria.gx_above = *x;
        criteria.gy_above = *y;
        criteria.gz_above = *z;
    }
    if (ui.chkSpeed->isChecked()) {
        const auto speed = threshold(ui.edtMSpeed->text(), QStringLiteral("speed"));
        if (!speed)
            return;
        criteria.speed_filter = true;
        // The threshold is converted to mph using the unit stored in the settings.
        criteria.speed_above_mph = SearchCriteria::speedThresholdMph(*speed, SpeedUnitSetting::load());
    }
    // The panel adds its own conditions; a non-empty result is a message, and the search stops.
    if (const QString problem = conditions_->addTo(criteria); !problem.isEmpty()) {
        dialogs_.showMessage(&page_, MessageKind::Information, problem);
        return;
    }
    fillFromLibrary(criteria);
}

void LibraryController::btnInitClick() {
    // No criteria means every recording in the library.
    fillFromLibrary(std::nullopt);
}

void LibraryController::fillFromLibrary(const std::optional<SearchCriteria>& criteria) {
    // Only a local library file is checked before opening; a server is found out when it is
    // opened.
    if (!setting_.isServer() && !QFileInfo::exists(setting_.file_path)) {
        dialogs_.showMessage(&page_, MessageKind::Information, LibraryMessages::noDatabase());
        return;
    }
    QList<LibraryRecording> recordings;
    int library_size = 0;
    try {
        const BusyCursor busy;
        Library library = Library::open(setting_.address());
        // Without the library tables the recordings stay empty and library_size stays 0, so the
        // no-rows message follows.
        if (library.requireLibraryTables()) {
            recordings = criteria ? library.search(*criteria) : library.allRecordings();
            // The total is read only for an empty result, to tell a search without matches from an
            // empty library.
            if (recordings.isEmpty())
                library_size = library.recordingCount();
            showVehicles(library);
        }
    } catch (const DatabaseError& error) {
        dialogs_.showMessage(&page_, MessageKind::Error, error.message());
        return;
    }
    if (recordings.isEmpty()) {
        // A search that matches nothing in a filled library is not an empty library.
        const QString message = library_size > 0 ? noMatchMessage(library_size) : LibraryMessages::noRows();
        dialogs_.showMessage(&page_, MessageKind::Information, message);
        // The list is cleared and shows the same message the dialog gave.
        file_list_.clearRows(message);
        return;
    }
    // A shared folder's recordings are played from where this computer mounts it.
    for (LibraryRecording& recording : recordings)
        recording.path = setting_.path_map.localPath(recording.path);
    file_list_.fillFromRecordings(recordings, library_date_pattern_);
}

void LibraryController::setLibrarySetting(const LibrarySetting& setting) {
    setting_ = setting;
    // The vehicle choices of the old library are dropped; they are read again when the list opens.
    page_.ui().cmbSearchVehicle->setVehicles({});
}

void LibraryController::btnLibraryClick() {
    LibrarySettingsDialog dialog(dialogs_, setting_, &page_);
    if (dialogs_.runModal(&dialog) != QDialog::Accepted)
        return;
    // Compared before setting_ is replaced, so the status names the new library only when its
    // address changed.
    const bool changed = dialog.setting().address() != setting_.address();
    setLibrarySetting(dialog.setting());
    showStatus(changed ? QStringLiteral("The library is now %1.")
                             .arg(LibraryAddress::parse(setting_.address()).displayText())
                       : QString());
    emit librarySettingChanged(setting_);
}

void LibraryController::refreshVehicles() {
    if (!setting_.isServer() && !QFileInfo::exists(setting_.file_path))
        return;
    try {
        const BusyCursor busy;
        Library library = Library::open(setting_.address());
        // Errors go to the status line, not a dialog, since this runs when the vehicle list opens.
        if (library.hasTables())
            showVehicles(library);
    } catch (const DatabaseError& error) {
        showStatus(error.message());
    }
}

void LibraryController::showVehicles(Library& library) {
    // A file of an earlier build keeps no vehicles: nothing to choose from.
    page_.ui().cmbSearchVehicle->setVehicles(library.vehicles());
}

void LibraryController::setSpeedUnit(SpeedUnit unit) {
    page_.ui().lblSpeedUnit->setText(SpeedUnitSetting::labelText(unit));
    conditions_->setSpeedUnit(unit);
}

void LibraryController::btnSearchMoreClick() {
    QPushButton& button = *page_.ui().btnSearchMore;
    // The button shows whether conditions are on, not whether it was clicked.
    button.setChecked(conditions_->conditionsOn() > 0);
    // Places are loaded again on each open; a failed load is shown in the status line, and the
    // panel still opens.
    const NamedPlacesLoad places = NamedPlaceStore().load();
    conditions_->setPlaces(places.places);
    if (!places.ok())
        showStatus(places.error);
    conditions_->adjustSize();
    // Under the button, kept on the screen by the window system.
    const QPoint below = button.mapToGlobal(QPoint(button.width() - conditions_->width(), button.height()));
    conditions_->move(below);
    conditions_->show();
    conditions_->activateWindow();
}

} // namespace trevano
