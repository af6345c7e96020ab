#pragma once

#include "core/library/TFileRecord.h"

namespace trevano {

// Walks a folder tree depth-first in the order the file system returns entries,
// hidden and system entries included, entering each subfolder where it is met.
// Symbolic links to folders are not followed, so a link loop on a card cannot hang the scan.
class FolderScanner {
public:
    // True as soon as a file whose name holds "_2.mp4" is met (the walk stops there).
    static bool containsRearFiles(const QString& folder);

    // Every listed recording: a kind word, not a rear-only file, not empty.
    static FolderList scan(const QString& folder);
};

} // namespace trevano
