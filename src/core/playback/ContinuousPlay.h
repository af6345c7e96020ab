#pragma once

#include <cstdint>

namespace trevano {

class FileListRows;

// Which row of the file list is opened next. Pure rules; the controller does the opening.
class ContinuousPlay {
public:
    static constexpr int kNoRow = -1;

    enum class RowAction {
        Nothing,       // header row or no file name
        WaitForEnd,    // unchecked row: remembered, the list timer moves on at the end of the playing recording
        Open,
    };
    static RowAction actionForRow(const FileListRows& rows, int row);

    // First checked data row, or kNoRow.
    static int firstCheckedRow(const FileListRows& rows);
    // Next File: the first checked row after the current one (kNoRow: none).
    static int nextCheckedRow(const FileListRows& rows, int list_play_row);
    // Previous File: the first checked row before the current one, searching upwards
    // (kNoRow: none). No search at all when the current row is 1 or less.
    static int previousCheckedRow(const FileListRows& rows, int list_play_row);
    // Advance: the row after the current one when it is a data row, else kNoRow
    // (the list-play row still moves on; the caller stores new_list_play_row).
    static int advance(int list_play_row, int row_count, int& new_list_play_row);

    // The list timer's end condition: in the recording's last whole second.
    static bool listTimerDue(std::int32_t duration_seconds, std::int32_t position_seconds, bool list_play_active) {
        return duration_seconds != 0 && position_seconds != 0 && position_seconds == duration_seconds - 1 &&
               list_play_active;
    }
};

} // namespace trevano
