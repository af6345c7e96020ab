#pragma once

#include "core/card/CardRecording.h"
#include "core/card/CardScanResult.h"

#include <QString>

#include <vector>

namespace trevano {

// A card's recordings as the scan, the grouping and the trip numbering leave them: in start
// order with their trips, and every file not taken with the reason.
struct CardRecordingList {
    std::vector<CardRecording> recordings;
    std::vector<CardSkippedFile> skipped; // sorted by path
    int trip_count = 0;
    QString error; // the folder itself could not be read: why; empty otherwise
};

} // namespace trevano
