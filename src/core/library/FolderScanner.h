#pragma once

#include "core/card/CardFile.h"
#include "core/library/RecordingFileRecord.h"

#include <QStringList>

#include <optional>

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
    // Besides the recorder's own names, the main view of another make's recording (its front
    // view, or the first chapter of a split one) is listed, with the kind its rule reads; the
    // recording's other views and chapters are reached from that row, as the recorder's rear
    // files are.
    static FolderList scan(const QString& folder, QStringList* unreadable_folders = nullptr);

    // The file as another make's layout rule reads it from its name and the folders above it,
    // or nothing when the recorder's own rule reads the name (it keeps its names whatever
    // folder they lie in) or no rule does.
    static std::optional<CardFile> otherMakeFile(const QString& folder, const QString& file_name);
    // Whether a file another make's rule read is the row its recording is listed by.
    static bool isMainView(const CardFile& file);
    static ListKind listKindOf(RecordingKind kind);
    static EventTypeCode eventTypeOf(RecordingKind kind);
};

} // namespace trevano
