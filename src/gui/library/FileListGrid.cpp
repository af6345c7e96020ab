#include "gui/library/FileListGrid.h"

#include "core/library/LibraryDate.h"
#include "core/library/RecordingName.h"
#include "gui/common/SkinLibrary.h"
#include "gui/library/FileListDelegate.h"
#include "gui/library/FileListHeaderView.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace trevano {

namespace {

constexpr int kTimeRole = Qt::UserRole + 1;
constexpr int kRowHeight = 22;
const QColor kBackground(28, 38, 61);
const QColor kFixedColour(79, 93, 124);
const QColor kFilledFixedColour(255, 0, 0);
const QColor kSkyBlue(135, 206, 235);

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

} // namespace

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
    const int widths[] = {20, 46, 295, 122};
    for (int column = 0; column < 4; ++column) {
        table_.setColumnWidth(column, widths[column]);
        header_->setSectionResizeMode(column, QHeaderView::Fixed);
    }
    for (int column : {kFolderColumn, kDateTimeColumn, kSizeColumn})
        table_.setColumnHidden(column, true);
    header_->setFixedHeight(kRowHeight);
    table_.verticalHeader()->setVisible(false);
    table_.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_.verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_.setShowGrid(false);
    table_.setFrameShape(QFrame::NoFrame);
    table_.setSelectionBehavior(QAbstractItemView::SelectRows);
    table_.setSelectionMode(QAbstractItemView::SingleSelection);
    table_.setEditTriggers(QAbstractItemView::NoEditTriggers);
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

void FileListGrid::showEmptyHint(const QString& text) {
    empty_hint_->setText(text);
    empty_hint_->setVisible(table_.rowCount() == 0);
}

void FileListGrid::clearRows(const QString& empty_reason) {
    table_.setRowCount(0);
    table_.setHorizontalHeaderLabels({QString(), QStringLiteral("No"), QStringLiteral("Date"),
                                      QStringLiteral("Event"), QString(), QString(), QString()});
    showEmptyHint(empty_reason.isEmpty() ? beginHint() : empty_reason);
    table_.viewport()->update();
}

void FileListGrid::fillFromFolderList(const FolderList& list, const QString& date_pattern) {
    QList<Row> rows;
    rows.reserve(list.size());
    for (const auto& record : list)
        rows << Row{record.name,
                    // The scan's kind: another make's kind is in its folder, not its name.
                    RecordingName::listKindText(record.kind), record.path, record.time,
                    ShortDatePattern::dateTimeText(record.time, date_pattern),
                    QString::number(record.size_bytes)};
    fill(rows);
}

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
                    recording.size};
    fill(rows);
}

void FileListGrid::fill(const QList<Row>& rows) {
    table_.setUpdatesEnabled(false);
    table_.blockSignals(true);
    table_.clearContents();
    table_.setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        check->setCheckState(Qt::Unchecked);
        table_.setItem(i, kCheckColumn, check);
        table_.setItem(i, kNumberColumn, new QTableWidgetItem(QString::number(i + 1)));
        table_.setItem(i, kNameColumn, new QTableWidgetItem(row.name));
        auto* kind = new QTableWidgetItem(row.kind_text);
        const QString picture = pictureName(RecordingName::listKindFromText(row.kind_text));
        if (!picture.isEmpty())
            kind->setData(FileListDelegate::kPictureRole, skin_.image(picture));
        table_.setItem(i, kKindColumn, kind);
        table_.setItem(i, kFolderColumn, new QTableWidgetItem(row.folder));
        auto* date_time = new QTableWidgetItem(row.date_time_text);
        date_time->setData(kTimeRole, row.time);
        table_.setItem(i, kDateTimeColumn, date_time);
        table_.setItem(i, kSizeColumn, new QTableWidgetItem(row.size_text));
        for (int column = kNumberColumn; column < kColumnCount; ++column)
            table_.item(i, column)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    table_.blockSignals(false);
    table_.setUpdatesEnabled(true);
    trip_runs_.clear();
    expanded_trips_.clear();
    if (trip_rows_ == TripRows::Grouped)
        groupTrips();
    showTripRows();
    finishFilling();
}

void FileListGrid::finishFilling() {
    delegate_->setFixedColour(kFilledFixedColour);
    header_->setFixedColour(kFilledFixedColour);
    header_->setAllChecked(false);
    table_.setHorizontalHeaderLabels({QString(), QStringLiteral("No"), QStringLiteral("Date"),
                                      QStringLiteral("Event"), QString(), QString(), QString()});
    empty_hint_->setVisible(table_.rowCount() == 0);
    table_.viewport()->update();
}

int FileListGrid::rowCount() const {
    return table_.rowCount() + 1;
}

QString FileListGrid::cell(int row, int column) const {
    const QTableWidgetItem* item = row >= 1 ? table_.item(row - 1, column) : nullptr;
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

QString FileListGrid::kindText(int row) const {
    return cell(row, kKindColumn);
}

bool FileListGrid::isChecked(int row) const {
    const QTableWidgetItem* item = row >= 1 ? table_.item(row - 1, kCheckColumn) : nullptr;
    return item && item->checkState() == Qt::Checked;
}

void FileListGrid::setChecked(int row, bool checked) {
    if (QTableWidgetItem* item = row >= 1 ? table_.item(row - 1, kCheckColumn) : nullptr)
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void FileListGrid::setAllChecked(bool checked) {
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
    for (int row = 1; row < rowCount(); ++row)
        if (isChecked(row))
            return row;
    return 0;
}

void FileListGrid::selectFileNameCell(int row) {
    if (row < 1 || row >= rowCount())
        return;
    // A row hidden in its closed trip (continuous play reaching it) opens the trip.
    if (const CardTripRun* run = runOf(row);
        run && run->isTrip() && row - 1 != run->first && !expanded_trips_.count(run->first))
        toggleTrip(run->first + 1);
    table_.setCurrentCell(row - 1, kNameColumn);
    table_.scrollToItem(table_.item(row - 1, kNameColumn));
}

QList<BuildEntry> FileListGrid::checkedEntries() const {
    QList<BuildEntry> entries;
    for (int row = 1; row < rowCount(); ++row) {
        if (!isChecked(row))
            continue;
        const QDateTime time = table_.item(row - 1, kDateTimeColumn)->data(kTimeRole).toDateTime();
        entries << BuildEntry{fileName(row), folder(row), time, sizeText(row)};
    }
    return entries;
}

void FileListGrid::setTripRows(TripRows mode) {
    if (mode == trip_rows_)
        return;
    trip_rows_ = mode;
    trip_runs_.clear();
    expanded_trips_.clear();
    if (mode == TripRows::Grouped)
        groupTrips();
    showTripRows();
}

void FileListGrid::groupTrips() {
    std::vector<CardTripRow> rows;
    rows.reserve(std::size_t(table_.rowCount()));
    for (int row = 1; row < rowCount(); ++row)
        rows.push_back({folder(row), fileName(row)});
    trip_runs_ = CardTripRows::runs(rows);
}

const CardTripRun* FileListGrid::runOf(int row) const {
    const int index = row - 1;
    if (trip_rows_ != TripRows::Grouped || index < 0 || std::size_t(index) >= trip_runs_.size())
        return nullptr;
    return &trip_runs_[std::size_t(index)];
}

int FileListGrid::tripSize(int row) const {
    const CardTripRun* run = runOf(row);
    return run && run->first == row - 1 ? run->count : 1;
}

bool FileListGrid::isCollapsedTripHead(int row) const {
    return isTripHead(row) && !expanded_trips_.count(row - 1);
}

std::vector<int> FileListGrid::tripRowsOf(int row) const {
    std::vector<int> rows;
    const int size = tripSize(row);
    for (int i = 0; i < size; ++i)
        rows.push_back(row + i);
    return rows;
}

void FileListGrid::toggleTrip(int row) {
    if (!isTripHead(row))
        return;
    if (!expanded_trips_.erase(row - 1))
        expanded_trips_.insert(row - 1);
    showTripRows();
}

void FileListGrid::showTripRows() {
    for (int index = 0; index < table_.rowCount(); ++index) {
        const int row = index + 1;
        const CardTripRun* run = runOf(row);
        const bool head = run && run->isTrip() && run->first == index;
        const bool open = run && expanded_trips_.count(run->first);
        table_.setRowHidden(index, run && run->isTrip() && !head && !open);
        QTableWidgetItem* number = table_.item(index, kNumberColumn);
        if (!number)
            continue;
        const QString plain = QString::number(row);
        number->setText(head ? (open ? QStringLiteral("\u25BE ") : QStringLiteral("\u25B8 ")) + plain
                             : plain);
        const QString tip =
            !head ? QString()
            : open
                ? QStringLiteral(
                      "A trip of %1 recordings. Click the arrow to hide them; Ctrl+T plays the whole trip.")
                      .arg(run->count)
                : QStringLiteral(
                      "A trip of %1 recordings. Click the arrow to list them; double-click the row to "
                      "play the whole trip.")
                      .arg(run->count);
        number->setToolTip(tip);
        if (QTableWidgetItem* name = table_.item(index, kNameColumn))
            name->setToolTip(tip);
    }
    table_.viewport()->update();
}

} // namespace trevano
