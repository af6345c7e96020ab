#pragma once

#include "core/card/CardRecording.h"
#include "core/library/TripTrack.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace trevano {

class TelemetryReaderRegistry;

// What the reading of a trip's recordings gave: the track, and a line for each file whose
// telemetry could not be read (the others still make the track).
struct TripTrackReading {
    TripTrack track;
    QStringList unreadable; // "PATH: reason", paths relative to the card
};

// Reads the GPS fixes of a trip's recordings through the telemetry readers of every make:
// the main view of each recording (the front camera writes the GPS), or every chapter of a
// recording the camera split into parts, one segment per file.
class TripTrackReader {
public:
    explicit TripTrackReader(const TelemetryReaderRegistry& registry);

    // recordings in start order, as CardTripScanner leaves them; only those of `trip` are read.
    TripTrackReading read(const QString& card_folder, const std::vector<CardRecording>& recordings,
                          int trip) const;

    // The files of a recording that carry its GPS.
    static QStringList gpsFilesOf(const CardRecording& recording);

private:
    const TelemetryReaderRegistry& m_registry;
};

} // namespace trevano
