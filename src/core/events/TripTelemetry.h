#pragma once

#include "core/telemetry/Telemetry.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace trevano {

class TelemetryReaderRegistry;

// One file of a timeline and its place on it.
struct TimelinePart {
    QString path;
    std::uint32_t offset_ms = 0;   // where the file begins on the timeline
    std::uint32_t duration_ms = 0; // how long it plays there
};

// Why a trip could not be read at all.
enum class TripReadFailure {
    None,
    NotAFolder,   // the path is not a folder
    NoRecordings, // no camera's layout rule reads any file in it
    NoSuchTrip,   // the folder's trips do not go up to the number asked for
    NoLengths,    // the lengths of the trip's files cannot be read
};

// A trip's telemetry as one recording's: every file's fixes and samples moved to where the
// file begins on the trip's timeline.
struct TripTelemetryReading {
    Telemetry telemetry;
    std::uint32_t duration_ms = 0;
    std::vector<TimelinePart> parts;
    QStringList problems; // "FILE: why" for files whose telemetry was not (all) read; the rest still count
    QString error;        // why there is no trip to read; empty otherwise
    TripReadFailure failure = TripReadFailure::None;
    int trip_count = 0; // of the folder
};

// A trip's telemetry on the timeline the viewer plays it on and the exports cut it from:
// the folder's recordings as the card's layout rules group them into trips
// (CardFolderIndex), and the main view's files one after another, each as long as its
// recording. Only what lies within a file's own span is kept, so a file that runs a little
// long does not overlap the next.
class TripTelemetry {
public:
    // Trip trip_number (from 1, as `trevano-cli scan` numbers them) of the folder.
    static TripTelemetryReading read(const QString& folder, int trip_number,
                                     const TelemetryReaderRegistry& registry);
    // The telemetry of given parts, in order.
    static TripTelemetryReading join(const std::vector<TimelinePart>& parts,
                                     const TelemetryReaderRegistry& registry);
};

} // namespace trevano
