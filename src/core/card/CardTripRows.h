#pragma once

#include "core/card/CardTrip.h"

#include <QDateTime>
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

// Which trip a row's file belongs to, wherever the row stands in the list.
struct CardTripMembership {
    static constexpr int kNoTrip = -1;
    int trip = kNoTrip;   // from 0, in the order the trips' first rows come; kNoTrip alone
    QDateTime start_time; // the recording's start as its name gives it; invalid when unknown
};

// Groups a list's rows into trips (as CardFolderIndex reads each listed folder; each folder
// is read once, names and movie headers only).
class CardTripRows {
public:
    // Rows next to each other whose files are recordings of one trip in one folder form one run.
    static std::vector<CardTripRun> runs(const std::vector<CardTripRow>& rows,
                                         const CardTripOptions& options = {});
    // Every row's trip, the rows of one trip in one folder sharing it however the list is
    // sorted; a trip of which the list holds one recording is none.
    static std::vector<CardTripMembership> trips(const std::vector<CardTripRow>& rows,
                                                 const CardTripOptions& options = {});
};

} // namespace trevano
