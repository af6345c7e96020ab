#pragma once

#include "core/library/RecordingFileRecord.h"

namespace trevano {

// The two header sorts of the file list over the folder list. Each click flips its
// direction flag first; a folder choice clears both and sorts by kind, which groups a
// new list "EMG", "EVT", "NOR", each group in ascending chronological order.
class FolderListSorter {
public:
    void reset() { time_descending_ = kind_ascending_ = false; }

    // Flag set: newest (greatest key) first; clear: oldest first.
    void sortByTime(FolderList& list);
    // Flag set: kinds ascending; clear: descending; within a kind always by ascending key.
    void sortByKind(FolderList& list);

    bool timeDescending() const { return time_descending_; }
    bool kindAscending() const { return kind_ascending_; }

private:
    bool time_descending_ = false;
    bool kind_ascending_ = false;
};

} // namespace trevano
