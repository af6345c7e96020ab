#include "core/library/TelemetryShiftStore.h"

#include "core/library/DatabaseError.h"
#include "core/library/Library.h"
#include "core/library/LibraryAddress.h"
#include "core/telemetry/TelemetryShift.h"

#include <QFileInfo>

#include <optional>

namespace trevano {

namespace {

// Whether there is a library to ask: a server, or a file that is there (opening never
// creates one).
bool libraryThere(const QString& address) {
    if (address.isEmpty())
        return false;
    return LibraryAddress::looksLikeServer(address) || QFileInfo(address).isFile();
}

} // namespace

TelemetryShiftStore::TelemetryShiftStore(QString library_address, QString preferences_path)
    : library_address_(std::move(library_address))
    , preferences_(std::move(preferences_path)) {}

KeptShift TelemetryShiftStore::read(const QString& recording_path) const {
    KeptShift kept;
    bool in_library = false;
    if (libraryThere(library_address_)) {
        try {
            Library library = Library::open(library_address_);
            if (library.hasTables())
                if (const std::optional<std::int32_t> shift = library.telemetryShift(recording_path)) {
                    in_library = true;
                    kept.shift_ms = TelemetryShift::clamped(*shift);
                    kept.keeper = ShiftKeeper::Library;
                    if (kept.shift_ms != 0)
                        return kept;
                }
        } catch (const DatabaseError& error) {
            kept.problem = error.message();
        }
    }
    // A shift kept while the library did not hold the file yet stays until one is kept
    // in the library (which forgets the preferences' one).
    if (const std::int32_t preferred_ms = preferences_.shift(recording_path); preferred_ms != 0) {
        kept.shift_ms = preferred_ms;
        kept.keeper = ShiftKeeper::Preferences;
    } else if (!in_library) {
        kept.keeper = ShiftKeeper::None;
    }
    return kept;
}

QString TelemetryShiftStore::keep(const QString& recording_path, std::int32_t shift_ms) const {
    shift_ms = TelemetryShift::clamped(shift_ms);
    if (libraryThere(library_address_)) {
        try {
            Library library = Library::open(library_address_);
            if (library.hasTables() && library.setTelemetryShift(recording_path, shift_ms)) {
                // The library holds it now: a shift the preferences kept from before is stale.
                preferences_.setShift(recording_path, 0);
                return {};
            }
        } catch (const DatabaseError& error) {
            return error.message();
        }
    }
    return preferences_.setShift(recording_path, shift_ms);
}

} // namespace trevano
