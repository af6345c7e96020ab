#pragma once

#include "core/library/TelemetryShiftPreferences.h"

#include <QString>

#include <cstdint>

namespace trevano {

// Where a recording's telemetry shift is kept.
enum class ShiftKeeper {
    None,        // nowhere yet: the shift is 0
    Library,     // the library holds the recording and keeps its shift
    Preferences, // a recording outside the library: the user's preferences keep it
};

struct KeptShift {
    std::int32_t shift_ms = 0;
    ShiftKeeper keeper = ShiftKeeper::None;
    // Why the library could not be asked (the preferences were then), or empty.
    QString problem;
};

// Keeps the telemetry shift of a recording with the recording: in the library when it holds
// the file (both stores, through Library), else in the user's preferences. A recording is
// named by its file; a trip by its first file. The viewer and the command line's export
// read shifts the same way.
//
//     TelemetryShiftStore store(LibraryLocation::databasePath(), TelemetryShiftPreferences::defaultPath());
//     const KeptShift kept = store.read(path);
//     if (const QString problem = store.keep(path, shift_ms); !problem.isEmpty()) tell(problem);
class TelemetryShiftStore {
public:
    // library_address: a path to blackbox.db (a missing file is a library holding nothing)
    // or a server's address; empty for none.
    TelemetryShiftStore(QString library_address, QString preferences_path);

    // The library's shift for the recording; where the library keeps none (0, or it does not
    // hold the file), the preferences' (kept before the library held the file, say).
    KeptShift read(const QString& recording_path) const;
    // Keeps the (clamped) shift where the recording belongs. Empty, or why it could not be
    // kept (a sentence naming the library or the preferences file).
    QString keep(const QString& recording_path, std::int32_t shift_ms) const;

private:
    QString library_address_;
    TelemetryShiftPreferences preferences_;
};

} // namespace trevano
