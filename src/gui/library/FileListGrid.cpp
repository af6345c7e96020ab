/*
 * Fills a QTableWidget with the recordings list and answers questions about its rows and checks.
 * The data lives in rows_, in fill order; layOut derives table_rows_, the table's order, where in
 * grouped mode each trip gets a row of its own followed by its recordings. Three numberings meet
 * here: an index into rows_, a table row, and a 1-based list number used by the public accessors,
 * where 0 means none; table_row_of_index_, row_of_index_ and index_of_row_ convert between them.
 * fill and setTripRows regroup, then call layOut, which rebuilds every item and map; showTripRows
 * then hides the rows of closed trips and sets their arrows. Checks live in the check column's
 * items, and a trip's box is recomputed from its members.
 */
#include "gui/library/FileListGrid.h"

#include "core/common/DisplayName.h"
#include "core/events/DrivingEventNames.h"
#include "core/library/LibraryDate.h"
#include "core/library/RecordingName.h"
#include "gui/common/SkinLibrary.h"
#include "gui/library/FileListDelegate.h"
#include "gui/library/FileListHeaderView.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace trevano {

namespace {

// Holds the recording's QDateTime on the date cell; checkedEntries reads it back.
constexpr int kTimeRole = Qt::UserRole + 1;
constexpr int kVehicleRole = Qt::UserRole + 2; // the name as the library holds it
// The name and kind widths are shared with the vehicle and events columns when those show, so the
// list's width stays the same.
constexpr int kNameWidth_px = 295;
constexpr int kVehicleWidth_px = 105;
constexpr int kEventsWidth_px = 48;
constexpr int kKindWidth_px = 122;
constexpr int kRowHeight = 22;
const QColor kBackground(28, 38, 61);
const QColor kFixedColour(79, 93, 124);
// After a filling, the check column and header use this colour.
const QColor kFilledFixedColour(255, 0, 0);
const QColor kSkyBlue(135, 206, 235);

// Unknown kinds get an empty name and so no picture.
QString pictureName(ListKind kind) {
    switch (kind) {
    case ListKind::Normal:
        return QStringLiteral("event1_nor");
    case ListKind::Event:
        return QStringLiteral("event2_nor");
    case ListKind::Manual:
        return QStringLiteral("event3_nor");
    case ListKind::Unknown:
        break;
    }
    return {};
}

// "Harsh braking: 1\nJolt: 2": the kinds a recording holds, one a line.
QString eventCountsTip(const DrivingEventCounts& counts) {
    // Only kinds with a count above 0, in allKinds order.
    QStringList lines;
    for (const DrivingEventKind kind : DrivingEventNames::allKinds())
        if (counts.of(kind) > 0)
            lines << QStringLiteral("%1: %2").arg(DrivingEventNames::caption(kind)).arg(counts.of(kind));
    // Counts that are all zero still give a tip rather than an empty one.
    return lines.isEmpty() ? QStringLiteral("No driving events") : lines.join(QLatin1Char('\n'));
}

} // namespace

// Header and delegate are parented to the table and the hint to its viewport, so Qt deletes them
// with it.
FileListGrid::FileListGrid(QTableWidget& table, const SkinLibrary& skin)
    : table_(table)
    , skin_(skin)
    , header_(new FileListHeaderView(&table))
    , delegate_(new FileListDelegate(&table))
    , empty_hint_(new QLabel(table.viewport())) {
    table_.setColumnCount(kColumnCount);
    table_.setHorizontalHeader(header_);
    table_.setItemDelegate(delegate_);
    table_.setHorizontalHeaderLabels({QString(), QStringLiteral("No"), QStringLiteral("Date"),
                                      QStringLiteral("Event"), QString(), QString(), QString()});
    // Columns 0 to 3 take these widths in order and cannot be resized.
    const int widths[] = {20, 46, kNameWidth_px, kKindWidth_px};
    for (int column = 0; column < 4; ++column) {
        table_.setColumnWidth(column, widths[column]);
        header_->setSectionResizeMode(column, QHeaderView::Fixed);
    }
    // These columns stay hidden: they hold the data the accessors and checkedEntries read back.
    for (int column : {kFolderColumn, kDateTimeColumn, kSizeColumn})
        table_.setColumnHidden(column, true);
    header_->setSectionResizeMode(kVehicleColumn, QHeaderView::Fixed);
    header_->setSectionResizeMode(kEventsColumn, QHeaderView::Fixed);
    table_.setColumnHidden(kEventsColumn, true);
    // Starts with the vehicle column hidden and the name at its full width.
    showVehicleColumn(false);
    header_->setFixedHeight(kRowHeight);
    table_.verticalHeader()->setVisible(false);
    table_.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_.verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_.setShowGrid(false);
    table_.setFrameShape(QFrame::NoFrame);
    table_.setSelectionBehavior(QAbstractItemView::SelectRows);
    table_.setSelectionMode(QAbstractItemView::SingleSelection);
    table_.setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The scroll bar always takes its room, so the viewport keeps one width whether or not the
    // rows overflow.
    table_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = table_.palette();
    palette.setColor(QPalette::Base, kBackground);
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::Text, kSkyBlue);
    table_.setPalette(palette);
    table_.setFont(QFont(QStringLiteral("Tahoma"), 8));

    // The empty list says how to begin, in the list's own colours; it takes no clicks.
    empty_hint_->setObjectName(QStringLiteral("lblFileListHint"));
    empty_hint_->setTextFormat(Qt::PlainText);
    empty_hint_->setWordWrap(true);
    empty_hint_->setAlignment(Qt::AlignCenter);
    empty_hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    empty_hint_->setStyleSheet(QStringLiteral("color: #9fb4c8; background: transparent;"));
    // A layout on the viewport keeps the hint centred within its margins as the list resizes.
    auto* layout = new QVBoxLayout(table_.viewport());
    layout->setContentsMargins(24, 12, 24, 12);
    layout->addWidget(empty_hint_);
    showEmptyHint(beginHint());
}

QString FileListGrid::beginHint() {
    return QStringLiteral("No recordings listed yet.\n\n"
                          "To begin, click \"Folder\" and choose the memory card or a folder of "
                          "recordings, or drop a folder or an MP4 file on this window.\n\n"
                          "Check rows, then double-click one to play it.");
}

// The text is always set, but it shows only while the table has no rows.
void FileListGrid::showEmptyHint(const QString& text) {
    empty_hint_->setText(text);
    empty_hint_->setVisible(table_.rowCount() == 0);
}

// Drops the data and every derived map, resets the headers to the unfilled labels, and shows the
// begin hint when no reason is given.
void FileListGrid::clearRows(const QString& empty_reason) {
    rows_.clear();
    trips_.clear();
    trip_of_row_.clear();
    table_rows_.clear();
    table_row_of_index_.clear();
    index_of_row_.clear();
    row_of_index_.clear();
    open_trips_.clear();
    table_.setRowCount(0);
    table_.setHorizontalHeaderLabels({QString(), QStringLiteral("No"), QStringLiteral("Date"),
                                      QStringLiteral("Event"), QString(), QString(), QString()});
    showEmptyHint(empty_reason.isEmpty() ? beginHint() : empty_reason);
    table_.viewport()->update();
}

// Folder records carry no vehicle or event counts, and their size is the byte count.
void FileListGrid::fillFromFolderList(const FolderList& list, const QString& date_pattern) {
    QList<Row> rows;
    rows.reserve(list.size());
    for (const auto& record : list)
        rows << Row{record.name,
                    // The scan's kind: another make's kind is in its folder, not its name.
                    RecordingName::listKindText(record.kind), record.path, record.time,
                    ShortDatePattern::dateTimeText(record.time, date_pattern),
                    QString::number(record.size_bytes), QString(), std::nullopt};
    fill(rows);
}

// Library recordings also bring a vehicle and event counts, and their kind comes from the event
// type.
void FileListGrid::fillFromRecordings(const QList<LibraryRecording>& recordings,
                                      const QString& date_pattern) {
    QList<Row> rows;
    rows.reserve(recordings.size());
    for (const auto& recording : recordings)
        rows << Row{recording.fname,
                    RecordingName::listKindText(RecordingName::listKindOfEventType(recording.evttype)),
                    recording.path,
                    LibraryDate::localDateTime(recording.ctime_date, recording.ctime_time),
                    ShortDatePattern::dateTimeText(recording.ctime_date, recording.ctime_time, date_pattern),
                    recording.size,
                    recording.vehicle,
                    recording.event_counts};
    fill(rows);
}

void FileListGrid::fill(const QList<Row>& rows) {
    rows_ = rows;
    trips_.clear();
    // Every row starts outside any trip (-1); groupTrips assigns them.
    trip_of_row_.assign(std::size_t(rows_.size()), -1);
    open_trips_.clear();
    // Trips are grouped only in grouped mode.
    if (trip_rows_ == TripRows::Grouped)
        groupTrips();
    // A new filling starts with every box clear.
    table_row_of_index_.clear();
    layOut();
    finishFilling();
}

void FileListGrid::layOut() {
    // The boxes as they are, so grouping or ungrouping keeps what the user checked.
    std::vector<bool> checked(std::size_t(rows_.size()), false);
    // Both bounds apply, so a map left from a longer list never indexes past rows_; the map still
    // points into the current table, which layOut has not yet cleared.
    for (std::size_t index = 0; index < table_row_of_index_.size() && index < checked.size(); ++index) {
        const QTableWidgetItem* box = table_.item(table_row_of_index_[index], kCheckColumn);
        checked[index] = box && box->checkState() == Qt::Checked;
    }

    // The order of the table: every row where it stands, a trip's own row where its first
    // row stands, followed by all its rows in time order.
    table_rows_.clear();
    // Example: rows 0 (no trip), 1 (trip 0), 2 (no trip), 3 (trip 0) with trip 0 sorted as [3, 1]
    // give table rows {0,-1}, {-1,0}, {3,0}, {1,0}, {2,-1}; reaching row 3 adds nothing, as trip 0
    // is already placed.
    std::vector<bool> trip_placed(trips_.size(), false);
    for (int index = 0; index < rows_.size(); ++index) {
        const int trip = trip_of_row_[std::size_t(index)];
        if (trip < 0) {
            table_rows_.push_back({index, -1});
            continue;
        }
        if (trip_placed[std::size_t(trip)])
            continue;
        trip_placed[std::size_t(trip)] = true;
        table_rows_.push_back({-1, trip});
        for (int member : trips_[std::size_t(trip)].members)
            table_rows_.push_back({member, trip});
    }

    // Updates and signals stay off while every item is rebuilt, so listeners see no per-item
    // changes; both come back on below.
    table_.setUpdatesEnabled(false);
    table_.blockSignals(true);
    // clearContents deletes the old items; their check states were saved above.
    table_.clearContents();
    table_.setRowCount(int(table_rows_.size()));
    // Maps start over; trip rows are skipped and take no list number.
    table_row_of_index_.assign(std::size_t(rows_.size()), 0);
    row_of_index_.assign(std::size_t(rows_.size()), 0);
    index_of_row_.clear();
    for (int table_row = 0; table_row < int(table_rows_.size()); ++table_row) {
        const TableRow& entry = table_rows_[std::size_t(table_row)];
        if (entry.row_index < 0)
            continue;
        table_row_of_index_[std::size_t(entry.row_index)] = table_row;
        index_of_row_.push_back(entry.row_index);
        // List numbers are 1-based and follow the table's order: in the example above, rows 0, 3,
        // 1 and 2 get numbers 1 to 4.
        row_of_index_[std::size_t(entry.row_index)] = int(index_of_row_.size());
        setUpRecordingRow(table_row, rows_[entry.row_index], int(index_of_row_.size()),
                          checked[std::size_t(entry.row_index)], entry.trip >= 0);
    }
    // Trip rows are set up after every recording row, so updateTripCheck can already read their
    // members' boxes.
    for (int table_row = 0; table_row < int(table_rows_.size()); ++table_row)
        if (table_rows_[std::size_t(table_row)].row_index < 0)
            setUpTripRow(table_row, table_rows_[std::size_t(table_row)].trip);
    table_.blockSignals(false);
    table_.setUpdatesEnabled(true);
    // open_trips_ is emptied by fill and setTripRows, so after those every trip starts closed.
    showTripRows();
}

void FileListGrid::setUpRecordingRow(int table_row, const Row& row, int number, bool checked, bool indented) {
    // The check cell is the only one the user can check; the loop at the end gives the other cells
    // plain flags.
    auto* check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    check->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    table_.setItem(table_row, kCheckColumn, check);
    table_.setItem(table_row, kNumberColumn, new QTableWidgetItem(QString::number(number)));
    auto* name = new QTableWidgetItem(row.name);
    // The delegate moves the name right by this indent under its trip.
    if (indented)
        name->setData(FileListDelegate::kIndentRole, kTripIndent_px);
    table_.setItem(table_row, kNameColumn, name);
    auto* kind = new QTableWidgetItem(row.kind_text);
    // The kind text is mapped back to a list kind to pick its picture.
    const QString picture = pictureName(RecordingName::listKindFromText(row.kind_text));
    if (!picture.isEmpty())
        kind->setData(FileListDelegate::kPictureRole, skin_.image(picture));
    table_.setItem(table_row, kKindColumn, kind);
    table_.setItem(table_row, kFolderColumn, new QTableWidgetItem(row.folder));
    auto* date_time = new QTableWidgetItem(row.date_time_text);
    date_time->setData(kTimeRole, row.time);
    table_.setItem(table_row, kDateTimeColumn, date_time);
    table_.setItem(table_row, kSizeColumn, new QTableWidgetItem(row.size_text));
    // The cell shows a single-line form; kVehicleRole keeps the name as stored for vehicle().
    auto* vehicle = new QTableWidgetItem(DisplayName::singleLine(row.vehicle));
    vehicle->setData(kVehicleRole, row.vehicle);
    table_.setItem(table_row, kVehicleColumn, vehicle);
    // Without counts the cell stays blank and has no tip; with them it shows the total, with a tip
    // per kind.
    auto* events = new QTableWidgetItem(row.events ? QString::number(row.events->total()) : QString());
    events->setTextAlignment(Qt::AlignCenter);
    if (row.events)
        events->setToolTip(eventCountsTip(*row.events));
    table_.setItem(table_row, kEventsColumn, events);
    for (int column = kNumberColumn; column < kColumnCount; ++column)
        table_.item(table_row, column)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

void FileListGrid::setUpTripRow(int table_row, int trip) {
    const std::vector<int>& members = trips_[std::size_t(trip)].members;
    auto* check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    table_.setItem(table_row, kCheckColumn, check);
    // A trip is named by what it is and when it ran; the file names are in its rows.
    const Row& first = rows_[members.front()];
    // Example: "Trip of 3 recordings, " followed by the date text of the first member in recorded
    // order.
    QString text = QStringLiteral("Trip of %1 recordings").arg(members.size());
    if (!first.date_time_text.isEmpty())
        text += QStringLiteral(", %1").arg(first.date_time_text);
    auto* name = new QTableWidgetItem(text);
    QFont bold = table_.font();
    bold.setBold(true);
    name->setFont(bold);
    table_.setItem(table_row, kNameColumn, name);
    table_.setItem(table_row, kNumberColumn, new QTableWidgetItem);
    // The kind cell lists the kinds its members hold.
    table_.setItem(table_row, kKindColumn, new QTableWidgetItem(tripKindText(trip)));
    for (int column : {kFolderColumn, kDateTimeColumn, kSizeColumn, kVehicleColumn, kEventsColumn})
        table_.setItem(table_row, column, new QTableWidgetItem);
    for (int column = kNumberColumn; column < kColumnCount; ++column)
        table_.item(table_row, column)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The trip's box is derived from its members' boxes, never stored on its own.
    updateTripCheck(trip);
}

QString FileListGrid::tripKindText(int trip) const {
    if (trip < 0 || std::size_t(trip) >= trips_.size())
        return QString();
    // In the order the list's kinds sort (EMG, EVT, NOR), each once.
    QStringList kinds;
    // Distinct kinds, sorted as strings and joined by a middle dot: NOR, EVT, NOR give "EVT ·
    // NOR".
    for (int member : trips_[std::size_t(trip)].members)
        if (!kinds.contains(rows_[member].kind_text))
            kinds << rows_[member].kind_text;
    std::sort(kinds.begin(), kinds.end());
    return kinds.join(QStringLiteral(" \u00b7 "));
}

// None checked gives Unchecked, all Checked, any other mix PartiallyChecked: 1 of 3 is partial.
// The first test wins, so a trip with no rows is Unchecked.
void FileListGrid::updateTripCheck(int trip) {
    const int table_row = tripTableRow(trip);
    QTableWidgetItem* box = table_row >= 0 ? table_.item(table_row, kCheckColumn) : nullptr;
    if (!box)
        return;
    int checked = 0;
    const std::vector<int> members = tripRecordingRows(trip);
    for (int row : members)
        checked += isChecked(row) ? 1 : 0;
    // The blocker keeps this change from reaching the table's listeners.
    const QSignalBlocker blocker(&table_);
    box->setCheckState(checked == 0                     ? Qt::Unchecked
                       : checked == int(members.size()) ? Qt::Checked
                                                        : Qt::PartiallyChecked);
}

void FileListGrid::finishFilling() {
    // The fixed colour turns red once the list has been filled.
    delegate_->setFixedColour(kFilledFixedColour);
    header_->setFixedColour(kFilledFixedColour);
    // The header's all-check box starts clear, matching the new rows.
    header_->setAllChecked(false);
    table_.setHorizontalHeaderLabels({QString(), QStringLiteral("No"), QStringLiteral("Date"),
                                      QStringLiteral("Event"), QString(), QString(), QString(),
                                      QStringLiteral("Vehicle"), QStringLiteral("Events")});
    // Vehicle and events columns show only when some row has data for them.
    showOptionalColumns();
    empty_hint_->setVisible(table_.rowCount() == 0);
    table_.viewport()->update();
}

int FileListGrid::rowCount() const {
    // Rows are numbered from 1, so this is one past the last number: loops run from 1 up to
    // rowCount() - 1, and an empty list gives 1.
    return int(index_of_row_.size()) + 1;
}

int FileListGrid::tableRowOf(int row) const {
    // Number 0 or past the end gives -1, which the cell accessors treat as no cell.
    if (row < 1 || std::size_t(row - 1) >= index_of_row_.size())
        return -1;
    return table_row_of_index_[std::size_t(index_of_row_[std::size_t(row - 1)])];
}

int FileListGrid::rowOfTableRow(int table_row) const {
    if (table_row < 0 || std::size_t(table_row) >= table_rows_.size())
        return 0;
    const int index = table_rows_[std::size_t(table_row)].row_index;
    return index < 0 ? 0 : row_of_index_[std::size_t(index)];
}

int FileListGrid::recordingRowOfTableRow(int table_row) const {
    // A trip's row stands for its first recording in recorded order; a trip with no rows gives 0.
    if (isTripTableRow(table_row)) {
        const std::vector<int> rows = tripRecordingRows(table_rows_[std::size_t(table_row)].trip);
        return rows.empty() ? 0 : rows.front();
    }
    return rowOfTableRow(table_row);
}

// Empty for a missing row or item.
QString FileListGrid::cell(int row, int column) const {
    const int table_row = tableRowOf(row);
    const QTableWidgetItem* item = table_row >= 0 ? table_.item(table_row, column) : nullptr;
    return item ? item->text() : QString();
}

QString FileListGrid::fileName(int row) const {
    return cell(row, kNameColumn);
}

QString FileListGrid::folder(int row) const {
    return cell(row, kFolderColumn);
}

QString FileListGrid::dateTimeText(int row) const {
    return cell(row, kDateTimeColumn);
}

QString FileListGrid::sizeText(int row) const {
    return cell(row, kSizeColumn);
}

QString FileListGrid::vehicle(int row) const {
    const int table_row = tableRowOf(row);
    const QTableWidgetItem* item = table_row >= 0 ? table_.item(table_row, kVehicleColumn) : nullptr;
    // The name as stored, not the single-line text the cell shows.
    return item ? item->data(kVehicleRole).toString() : QString();
}

bool FileListGrid::showsVehicles() const {
    // One non-empty vehicle is enough to show the column.
    return std::any_of(rows_.cbegin(), rows_.cend(), [](const Row& row) { return !row.vehicle.isEmpty(); });
}

void FileListGrid::showOptionalColumns() {
    const bool events =
        std::any_of(rows_.cbegin(), rows_.cend(), [](const Row& row) { return row.events.has_value(); });
    showVehicleColumn(showsVehicles());
    // The kind column gives the events' column its room (its picture and three letters
    // need far less than its width): the name keeps its own.
    table_.setColumnHidden(kEventsColumn, !events);
    table_.setColumnWidth(kEventsColumn, kEventsWidth_px);
    // Example: with events shown, kind is 122 - 48 = 74 pixels, and the two together keep 122.
    table_.setColumnWidth(kKindColumn, events ? kKindWidth_px - kEventsWidth_px : kKindWidth_px);
}

void FileListGrid::showVehicleColumn(bool shown) {
    // The name gives the vehicle's column its room: the list keeps its width.
    table_.setColumnHidden(kVehicleColumn, !shown);
    // Example: with vehicles shown, name is 295 - 105 = 190 pixels, and the two together keep 295.
    table_.setColumnWidth(kNameColumn, shown ? kNameWidth_px - kVehicleWidth_px : kNameWidth_px);
    table_.setColumnWidth(kVehicleColumn, kVehicleWidth_px);
}

QString FileListGrid::kindText(int row) const {
    return cell(row, kKindColumn);
}

bool FileListGrid::isChecked(int row) const {
    const int table_row = tableRowOf(row);
    const QTableWidgetItem* item = table_row >= 0 ? table_.item(table_row, kCheckColumn) : nullptr;
    return item && item->checkState() == Qt::Checked;
}

// A row inside a trip also refreshes the trip's box.
void FileListGrid::setChecked(int row, bool checked) {
    const int table_row = tableRowOf(row);
    if (QTableWidgetItem* item = table_row >= 0 ? table_.item(table_row, kCheckColumn) : nullptr)
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    if (const std::optional<int> trip = tripOfTableRow(table_row))
        updateTripCheck(*trip);
}

void FileListGrid::setAllChecked(bool checked) {
    // Signals are off for the whole loop, so no row's change is reported; the header's box is then
    // set to match.
    table_.blockSignals(true);
    for (int row = 1; row < rowCount(); ++row)
        setChecked(row, checked);
    table_.blockSignals(false);
    header_->setAllChecked(checked);
    table_.viewport()->update();
}

int FileListGrid::checkedCount() const {
    int count = 0;
    for (int row = 1; row < rowCount(); ++row)
        count += isChecked(row) ? 1 : 0;
    return count;
}

int FileListGrid::firstCheckedRow() const {
    // The first checked number, or 0 when none is checked.
    for (int row = 1; row < rowCount(); ++row)
        if (isChecked(row))
            return row;
    return 0;
}

void FileListGrid::selectFileNameCell(int row) {
    const int table_row = tableRowOf(row);
    if (table_row < 0)
        return;
    // A row hidden in its closed trip (continuous play reaching it) opens the trip.
    if (const std::optional<int> trip = tripOfTableRow(table_row); trip && !isTripOpen(*trip))
        toggleTrip(*trip);
    table_.setCurrentCell(table_row, kNameColumn);
    table_.scrollToItem(table_.item(table_row, kNameColumn));
}

QList<BuildEntry> FileListGrid::checkedEntries() const {
    QList<BuildEntry> entries;
    for (int row = 1; row < rowCount(); ++row) {
        if (!isChecked(row))
            continue;
        // The date cell's kTimeRole carries the row's QDateTime, not its formatted text.
        const QDateTime time = table_.item(tableRowOf(row), kDateTimeColumn)->data(kTimeRole).toDateTime();
        entries << BuildEntry{fileName(row), folder(row), time, sizeText(row)};
    }
    return entries;
}

void FileListGrid::setTripRows(TripRows mode) {
    // The same mode changes nothing and keeps open trips open.
    if (mode == trip_rows_)
        return;
    trip_rows_ = mode;
    trips_.clear();
    trip_of_row_.assign(std::size_t(rows_.size()), -1);
    // Switching mode closes every trip and regroups from scratch.
    open_trips_.clear();
    if (mode == TripRows::Grouped)
        groupTrips();
    // layOut carries the check states over, since table_row_of_index_ still maps the old table.
    layOut();
    table_.viewport()->update();
}

void FileListGrid::groupTrips() {
    std::vector<CardTripRow> rows;
    rows.reserve(std::size_t(rows_.size()));
    for (const Row& row : rows_)
        rows.push_back({row.folder, row.name});
    // Memberships are read by the same index as rows_, so memberships[i] belongs to rows_[i].
    const std::vector<CardTripMembership> memberships = CardTripRows::trips(rows);
    for (std::size_t index = 0; index < memberships.size(); ++index) {
        const int trip = memberships[index].trip;
        if (trip == CardTripMembership::kNoTrip)
            continue;
        // Trip numbers can arrive in any order; the vector grows to the highest seen.
        if (std::size_t(trip) >= trips_.size())
            trips_.resize(std::size_t(trip) + 1);
        trips_[std::size_t(trip)].members.push_back(int(index));
        trip_of_row_[index] = trip;
    }
    // Each trip's recordings in the order they were recorded, whatever the list's order:
    // by the start their names give, else by the file's time, then by name.
    const auto startOf = [&](int index) {
        const QDateTime& start = memberships[std::size_t(index)].start_time;
        // A name without a valid start falls back to the row's file time.
        return start.isValid() ? start : rows_[index].time;
    };
    for (Trip& trip : trips_)
        std::stable_sort(trip.members.begin(), trip.members.end(), [&](int a, int b) {
            const QDateTime start_a = startOf(a), start_b = startOf(b);
            if (start_a != start_b)
                return start_a < start_b;
            return rows_[a].name < rows_[b].name;
        });
}

// A linear search; -1 when the trip has no row, as when ungrouped.
int FileListGrid::tripTableRow(int trip) const {
    for (int table_row = 0; table_row < int(table_rows_.size()); ++table_row)
        if (table_rows_[std::size_t(table_row)].row_index < 0 &&
            table_rows_[std::size_t(table_row)].trip == trip)
            return table_row;
    return -1;
}

std::optional<int> FileListGrid::tripOfTableRow(int table_row) const {
    // A trip's own row and its members' rows all give the trip; rows outside trips and
    // out-of-range rows give nullopt.
    if (table_row < 0 || std::size_t(table_row) >= table_rows_.size() ||
        table_rows_[std::size_t(table_row)].trip < 0)
        return std::nullopt;
    return table_rows_[std::size_t(table_row)].trip;
}

bool FileListGrid::isTripTableRow(int table_row) const {
    return table_row >= 0 && std::size_t(table_row) < table_rows_.size() &&
           table_rows_[std::size_t(table_row)].row_index < 0;
}

// List numbers of the trip's members in recorded order; empty for an unknown trip.
std::vector<int> FileListGrid::tripRecordingRows(int trip) const {
    std::vector<int> rows;
    if (trip < 0 || std::size_t(trip) >= trips_.size())
        return rows;
    for (int member : trips_[std::size_t(trip)].members)
        rows.push_back(row_of_index_[std::size_t(member)]);
    return rows;
}

void FileListGrid::toggleTrip(int trip) {
    if (trip < 0 || std::size_t(trip) >= trips_.size())
        return;
    // erase returns 0 when the trip was closed, so the trip is opened; otherwise erasing it closed
    // it.
    if (!open_trips_.erase(trip))
        open_trips_.insert(trip);
    showTripRows();
}

void FileListGrid::setTripChecked(int trip, bool checked) {
    // One blocker covers the whole loop; each setChecked already updates the trip's box, and
    // updateTripCheck runs once more at the end.
    const QSignalBlocker blocker(&table_);
    for (int row : tripRecordingRows(trip))
        setChecked(row, checked);
    updateTripCheck(trip);
    table_.viewport()->update();
}

void FileListGrid::showTripRows() {
    for (int table_row = 0; table_row < int(table_rows_.size()); ++table_row) {
        const TableRow& entry = table_rows_[std::size_t(table_row)];
        // Rows outside trips always show.
        if (entry.trip < 0) {
            table_.setRowHidden(table_row, false);
            continue;
        }
        const bool open = isTripOpen(entry.trip);
        if (entry.row_index >= 0) {
            // Members show only while their trip is open.
            table_.setRowHidden(table_row, !open);
            continue;
        }
        table_.setRowHidden(table_row, false);
        const int count = int(trips_[std::size_t(entry.trip)].members.size());
        const QString tip =
            open ? QStringLiteral("A trip of %1 recordings (%2). Click the arrow to hide them; double-click "
                                  "the trip's row to play the whole trip.")
                       .arg(count)
                       .arg(tripKindText(entry.trip))
                 : QStringLiteral("A trip of %1 recordings (%2). Click the arrow to list them; double-click "
                                  "the trip's row to play the whole trip.")
                       .arg(count)
                       .arg(tripKindText(entry.trip));
        for (int column : {kNumberColumn, kNameColumn, kKindColumn}) {
            QTableWidgetItem* item = table_.item(table_row, column);
            if (!item)
                continue;
            item->setToolTip(tip);
            if (column == kNumberColumn)
                item->setText(open ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"));
        }
    }
    table_.viewport()->update();
}

} // namespace trevano
