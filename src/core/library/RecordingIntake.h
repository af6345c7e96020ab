#pragma once

#include "core/library/LibraryBuilder.h"
#include "core/library/LibraryRecording.h"

#include <QDateTime>
#include <QString>

namespace trevano {

// The first steps of adding a checked recording to a library, the same for both stores:
// what its file_info row says (the start and kind the layout rules read from its name,
// else its file time) and whether it can be opened at all.
class RecordingIntake {
public:
    static LibraryRecording describe(const BuildEntry& entry);
    // The local start the row stores, as a date-time.
    static QDateTime localStart(const LibraryRecording& recording);
    // Why the file cannot be opened under the name the system gave it (a name that is not
    // valid UTF-8), or empty.
    static QString unopenableReason(const BuildEntry& entry);
};

} // namespace trevano
