#pragma once

#include "core/card/CardTripRows.h"
#include "core/library/LibraryBuilder.h"
#include "core/library/LibraryRecording.h"
#include "core/library/RecordingFileRecord.h"
#include "gui/playback/FileListAccess.h"

#include <QString>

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

    // Trips: each trip's first row stands for it (its number shows ▸ while its other rows are
    // hidden, ▾ while they show). Grouping reads each listed folder once.
    void setTripRows(TripRows mode);
    TripRows tripRows() const { return trip_rows_; }
    // The number of recordings of the trip whose first row this is; 1 for any other row.
    int tripSize(int row) const;
    bool isTripHead(int row) const { return tripSize(row) > 1; }
    bool isCollapsedTripHead(int row) const;
    // Shows or hides the other rows of the trip whose first row this is.
    void toggleTrip(int row);
    // The rows of the trip whose first row this is, the first among them.
    std::vector<int> tripRowsOf(int row) const;

private:
    struct Row {
        QString name;
        QString kind_text;
        QString folder;
        QDateTime time;
        QString date_time_text;
        QString size_text;
    };
    void fill(const QList<Row>& rows);
    void finishFilling();
    void showEmptyHint(const QString& text);
    QString cell(int row, int column) const;
    void groupTrips();
    void showTripRows();
    const CardTripRun* runOf(int row) const;

    QTableWidget& table_;
    const SkinLibrary& skin_;
    FileListHeaderView* header_;
    FileListDelegate* delegate_;
    QLabel* empty_hint_;
    TripRows trip_rows_ = TripRows::Off;
    std::vector<CardTripRun> trip_runs_; // per table row, while grouped
    std::set<int> expanded_trips_;       // table rows of the trips' first rows shown open
};

} // namespace trevano
