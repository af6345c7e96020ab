#pragma once

#include "core/card/CardTrip.h"

#include <QString>

#include <vector>

namespace trevano {

// A row of a list of recordings: a file in a folder.
struct CardTripRow {
    QString folder;
    QString file_name;
};

// Where a row's trip begins in the list and how many rows it spans; a row of no trip (or a
// trip of one recording) is a run of one.
struct CardTripRun {
    int first = 0;
    int count = 1;

    bool isTrip() const { return count > 1; }
};

// Groups a list's rows into trips: rows next to each other whose files are recordings of one
// trip in one folder (as CardFolderIndex reads that folder) form one run. Each folder is read
// once, names and movie headers only.
class CardTripRows {
public:
    static std::vector<CardTripRun> runs(const std::vector<CardTripRow>& rows,
                                         const CardTripOptions& options = {});
};

} // namespace trevano
