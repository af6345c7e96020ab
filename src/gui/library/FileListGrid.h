#pragma once

#include "core/card/CardTripRows.h"
#include "core/events/DrivingEventCounts.h"
#include "core/library/LibraryBuilder.h"
#include "core/library/LibraryRecording.h"
#include "core/library/RecordingFileRecord.h"
#include "gui/playback/FileListAccess.h"

#include <QString>

#include <optional>

#include <set>
#include <vector>

class QLabel;
class QTableWidget;

namespace trevano {

class FileListDelegate;
class FileListHeaderView;
class SkinLibrary;

// The file list `asgrdFileList`: its set-up, its two fillings and what other parts read
// from it. Rows are counted as the list shows them: row 0 is the header, data rows are
// 1 to rowCount() - 1.
class FileListGrid : public FileListAccess {
public:
    enum Column {
        kCheckColumn = 0,
        kNumberColumn,
        kNameColumn,
        kKindColumn,
        kFolderColumn,
        kDateTimeColumn,
        kSizeColumn,
        // Shown after the kind while the list holds recordings of named vehicles (a
        // library on a server); hidden otherwise.
        kVehicleColumn,
        // The driving events the library keeps for the recording (how many; the kinds in its
        // tip), shown while the list holds recordings of a library that keeps events.
        kEventsColumn,
        kColumnCount
    };

    // Whether the list shows a trip (the recordings one camera made one after another) as one
    // row that opens to its recordings.
    enum class TripRows { Off, Grouped };

    FileListGrid(QTableWidget& table, const SkinLibrary& skin);

    QTableWidget& table() { return table_; }
    FileListHeaderView& header() { return *header_; }

    void fillFromFolderList(const FolderList& list, const QString& date_pattern);
    void fillFromRecordings(const QList<LibraryRecording>& recordings, const QString& date_pattern);
    // No data rows, headers rewritten. The empty list shows why it is empty: the given
    // sentence, or by default how to fill it.
    void clearRows(const QString& empty_reason = {});

    // What the empty list shows: how to fill it. Plain text.
    static QString beginHint();
    QLabel& emptyHint() { return *empty_hint_; }

    int rowCount() const override;
    QString fileName(int row) const override;
    QString folder(int row) const override;
    QString dateTimeText(int row) const;
    QString sizeText(int row) const;
    QString kindText(int row) const;
    // The vehicle the row's recording belongs to, as the library names it (empty for a
    // folder's rows or a library without vehicles).
    QString vehicle(int row) const;
    bool showsVehicles() const;
    bool isChecked(int row) const override;
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);
    int checkedCount() const;
    // First data row whose box is checked, or 0 when none is.
    int firstCheckedRow() const;
    // Selects the row's file-name cell and scrolls it into view.
    void selectFileNameCell(int row) override;

    // The checked rows as the library build reads them, in list order.
    QList<BuildEntry> checkedEntries() const;

    // Trips: each trip the list holds two or more recordings of gets a row of its own, where
    // its first recording stands in the list's order; its recordings follow it in time order,
    // indented, shown while it is open (its number reads ▾) and hidden while closed (▸).
    // The trip's row is no file: rowCount(), fileName() and every row number of the list
    // count the recordings' rows only, so continuous play, MakeDB and the check boxes see
    // the recordings as without trips. Grouping reads each listed folder once.
    void setTripRows(TripRows mode);
    TripRows tripRows() const { return trip_rows_; }
    int tripCount() const { return int(trips_.size()); }
    // The table row of a trip's own row, and the trip of a table row (the trip's own row or
    // one of its recordings'); empty for a row of no trip.
    int tripTableRow(int trip) const;
    std::optional<int> tripOfTableRow(int table_row) const;
    bool isTripTableRow(int table_row) const;
    // The rows (as the list counts them) of a trip's recordings, in time order.
    std::vector<int> tripRecordingRows(int trip) const;
    bool isTripOpen(int trip) const { return open_trips_.count(trip) > 0; }
    // Shows or hides a trip's recordings.
    void toggleTrip(int trip);
    // Checks or clears every recording of a trip; its own box follows.
    void setTripChecked(int trip, bool checked);
    // "NOR", or "NOR · EVT · EMG" for a trip of several kinds: the kinds a trip holds.
    QString tripKindText(int trip) const;
    // The row as the list counts it of a table row, or 0 for a trip's own row.
    int rowOfTableRow(int table_row) const;
    // The recording a table row stands for: its own, or a trip's first (0 for none).
    int recordingRowOfTableRow(int table_row) const;
    int tableRowOf(int row) const;

    // The width a trip's recordings are indented by, in the name column.
    static constexpr int kTripIndent_px = 18;

private:
    struct Row {
        QString name;
        QString kind_text;
        QString folder;
        QDateTime time;
        QString date_time_text;
        QString size_text;
        QString vehicle;
        std::optional<DrivingEventCounts> events;
    };
    // A trip of the list: its recordings (indexes into rows_) in time order.
    struct Trip {
        std::vector<int> members;
    };
    // What one table row shows: a recording (its index into rows_) or a trip's own row.
    struct TableRow {
        int row_index = -1; // -1: the trip's own row
        int trip = -1;      // the trip it belongs to, or -1
    };
    void fill(const QList<Row>& rows);
    void layOut();
    void setUpRecordingRow(int table_row, const Row& row, int number, bool checked, bool indented);
    void setUpTripRow(int table_row, int trip);
    void showTripRows();
    void updateTripCheck(int trip);
    void finishFilling();
    void showVehicleColumn(bool shown);
    void showOptionalColumns();
    void showEmptyHint(const QString& text);
    QString cell(int row, int column) const;
    void groupTrips();

    QTableWidget& table_;
    const SkinLibrary& skin_;
    FileListHeaderView* header_;
    FileListDelegate* delegate_;
    QLabel* empty_hint_;
    TripRows trip_rows_ = TripRows::Off;
    QList<Row> rows_;                     // the last filling, in the list's order
    std::vector<Trip> trips_;             // while grouped
    std::vector<int> trip_of_row_;        // per index into rows_: its trip, or -1
    std::vector<TableRow> table_rows_;    // per table row
    std::vector<int> table_row_of_index_; // per index into rows_: its table row
    std::vector<int> index_of_row_;       // per list row - 1: its index into rows_
    std::vector<int> row_of_index_;       // per index into rows_: its list row
    std::set<int> open_trips_;
};

} // namespace trevano
