#pragma once

#include "core/card/CardFile.h"
#include "core/card/CardSideFile.h"

#include <QString>

#include <vector>

namespace trevano {

// A path the scan did not take as a recording, and why: nothing on the card is dropped
// without a word.
struct CardSkippedFile {
    QString relative_path;
    QString reason;
};

// What a walk of a card's folder found, in the order the walk met it.
struct CardScanResult {
    std::vector<CardFile> files;
    std::vector<CardSideFile> side_files;
    std::vector<CardSkippedFile> skipped;
    QString error; // the folder itself could not be read: why; empty otherwise
};

} // namespace trevano
