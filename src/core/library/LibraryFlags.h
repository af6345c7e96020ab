#pragma once

#include <QString>

namespace trevano {

// The process-wide flags the folder choice writes and the build reads; the main window
// owns them and passes them in.
struct LibraryFlags {
    bool rear_files = false;       // the last chosen tree holds a "_2.mp4" file
    bool single_file_mode = false; // set when the tree has no rear files
    bool first_folder = true;      // no folder chosen since start-up
    QString last_folder;           // where the folder dialog opens next
};

} // namespace trevano
