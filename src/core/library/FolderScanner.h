#pragma once

#include "core/library/RecordingFileRecord.h"

#include <QStringList>

namespace trevano {

// Walks a folder tree depth-first in the order the file system returns entries,
// hidden and system entries included, entering each subfolder where it is met.
// Symbolic links to folders are not followed, so a link loop on a card cannot hang the scan.
// Names are read as the bytes the file system holds: a name that is not valid UTF-8 is
// listed with replacement characters (the build then says why it cannot be read) rather
// than lost.
class FolderScanner {
public:
    // True as soon as a file whose name holds "_2.mp4" is met (the walk stops there).
    static bool containsRearFiles(const QString& folder);

    // Every listed recording: a kind word, not a rear-only file, not empty. Folders that
    // could not be read (the top one included) are added to unreadable_folders as
    // "folder: reason".
    static FolderList scan(const QString& folder, QStringList* unreadable_folders = nullptr);
};

} // namespace trevano
