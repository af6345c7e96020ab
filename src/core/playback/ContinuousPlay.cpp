/*
 * Picks the file-list row that continuous play moves to, reading only the row count, file names
 * and check marks through FileListRows, and always skipping header row 0. Each search returns
 * kNoRow when no row qualifies. advance also hands back the moved-on row for the caller to store.
 */
#include "core/playback/ContinuousPlay.h"

#include "core/playback/FileListRows.h"

#include <algorithm>

namespace trevano {

ContinuousPlay::RowAction ContinuousPlay::actionForRow(const FileListRows& rows, int row) {
    // Row 0, any row at or past the end, and a row with no file name all do nothing.
    if (row <= 0 || row >= rows.rowCount() || rows.fileName(row).isEmpty())
        return RowAction::Nothing;
    return rows.isChecked(row) ? RowAction::Open : RowAction::WaitForEnd;
}

int ContinuousPlay::firstCheckedRow(const FileListRows& rows) {
    for (int row = 1; row < rows.rowCount(); ++row)
        if (rows.isChecked(row))
            return row;
    return kNoRow;
}

int ContinuousPlay::nextCheckedRow(const FileListRows& rows, int list_play_row) {
    // Clamped to rowCount, so a current row at or past the end searches nothing. The max with 1
    // skips the header: from kNoRow (-1) the search starts at row 1.
    const int first = std::min(list_play_row + 1, rows.rowCount());
    for (int row = std::max(first, 1); row < rows.rowCount(); ++row)
        if (rows.isChecked(row))
            return row;
    return kNoRow;
}

int ContinuousPlay::previousCheckedRow(const FileListRows& rows, int list_play_row) {
    // Capped at the last data row, so a current row past the end searches from the bottom.
    const int first = std::min(list_play_row - 1, rows.rowCount() - 1);
    for (int row = first; row >= 1; --row)
        if (rows.isChecked(row))
            return row;
    return kNoRow;
}

int ContinuousPlay::advance(int list_play_row, int row_count, int& new_list_play_row) {
    new_list_play_row = list_play_row + 1;
    // Example: with 5 rows and current row 4, the new row is 5. That is not a data row, so the
    // result is kNoRow, but new_list_play_row is still 5.
    if (new_list_play_row <= row_count - 1 && new_list_play_row > 0)
        return new_list_play_row;
    return kNoRow;
}

} // namespace trevano
