#pragma once

#include "core/library/FolderListSorter.h"
#include "core/library/LibraryBuilder.h"
#include "core/library/RecordingFileRecord.h"
#include "core/library/SearchCriteria.h"
#include "core/sensor/SensorUnits.h"
#include "gui/app/AppState.h"
#include "gui/library/FileListGrid.h"
#include "gui/library/LibrarySetting.h"

#include <QObject>

#include <optional>

namespace trevano {

class Library;
class SearchConditionsPanel;
class SearchPage;
class SkinLibrary;
class ThresholdKeyFilter;
class UserDialogs;

// The search page's behaviour: folder choice and scan, the library build (MakeDB),
// search and list-all, the file list's sorting and check boxes, and the requests to
// playback. All SQL and file reading happens in core; this class only moves values
// between the page's controls and core.
class LibraryController : public QObject {
    Q_OBJECT
public:
    // Without a reader the build uses the sensor-track reader of playback, in the file
    // mode of the last folder choice. The library is the file at database_path until
    // setLibrarySetting() chooses another.
    LibraryController(SearchPage& page, UserDialogs& dialogs, const SkinLibrary& skin, AppState& state,
                      QString database_path, SampleRecordReader reader = {}, QObject* parent = nullptr);
    ~LibraryController() override;

    FileListGrid& fileList() { return file_list_; }
    const FolderList& folderList() const { return folder_list_; }
    // The library's address: the file's path, or a server's URL.
    QString databasePath() const { return setting_.address(); }
    const LibrarySetting& librarySetting() const { return setting_; }
    // Another library (the Library setting, or the preferences at start); the vehicle
    // choice is emptied until the new library's vehicles are read.
    void setLibrarySetting(const LibrarySetting& setting);
    // The ten-character date pattern of the list and the date pickers.
    QString datePattern() const { return date_pattern_; }

    // The folder choice on a given folder (the dialog's answer, or the command line).
    void chooseFolder(const QString& folder);
    // Playing starts from the checked rows: when none is checked, the status line says so
    // (what was asked for: "Play", "Continuous View").
    void hintWhenNothingChecked(const QString& action);
    // The search page's status line (plain text); empty clears it.
    void showStatus(const QString& text);

public slots:
    void btnFolderChoiceClick();
    void btnMakeDBClick();
    void btnSearchClick();
    void btnInitClick();
    // "Library...": the Library setting, kept when the user accepts it.
    void btnLibraryClick();
    // Reads the library's vehicles into the vehicle choice (when its list opens); a
    // library that cannot be read says why on the status line.
    void refreshVehicles();
    void btnContViewClick();
    // Header click: column 2 sorts by time, column 3 by kind.
    void List_OnClickSort(int column);
    // Rows as the list counts them (row 0 is the header).
    void asgrdFileListCheckBoxClick(int column, int row, bool checked);
    void asgrdFileListDblClickCell(int row, int column);
    // "Trips": the list shows each trip as one row that opens to its recordings.
    void chkTripsClick(bool checked);
    // When the main window is shown: both date pickers to today.
    void FormShow();
    // The word beside the speed threshold follows the unit the threshold is typed in.
    void setSpeedUnit(SpeedUnit unit);
    // "More": the further conditions (driving events, named places) under the button, with
    // the user's places as they are now.
    void btnSearchMoreClick();
    SearchConditionsPanel& conditionsPanel() { return *conditions_; }

signals:
    // MakeDB halts playback before it touches the library (connect directly).
    void haltPlaybackRequested();
    // Play list row: a double-click on a data row with a file name
    // (connect to RecordingOpener::asgrdFileListDblClickCell).
    void playListRowRequested(int row);
    // A double-click on a trip's own row, open or closed: the row of its first recording
    // (connect to RecordingOpener::playTripOfRow).
    void playTripRowRequested(int row);
    // The continuous-view button (connect to RecordingOpener::firstCheckedRow).
    void firstCheckedRowRequested();
    // The user chose another library (the other windows read it from now on).
    void librarySettingChanged(const trevano::LibrarySetting& setting);

private:
    void fillFromFolderList();
    // Without criteria: every recording (List All).
    void fillFromLibrary(const std::optional<SearchCriteria>& criteria);
    std::optional<double> threshold(const QString& text, const QString& what);
    // The vehicle whose card the folder is: remembered, else asked (none: cancelled).
    std::optional<QString> cardVehicle(const QString& card_folder);
    void showVehicles(Library& library);
    void connectPage();

    SearchPage& page_;
    UserDialogs& dialogs_;
    AppState& state_;
    QString last_folder_; // where the folder dialog opens after the first choice
    LibrarySetting setting_;
    SampleRecordReader reader_;
    FileListGrid file_list_;
    FolderList folder_list_;
    FolderListSorter sorter_;
    QString date_pattern_;
    QString library_date_pattern_;
    ThresholdKeyFilter* key_filter_;
    SearchConditionsPanel* conditions_;
};

} // namespace trevano
