#pragma once

#include "core/library/RecordingTrack.h"

#include <QByteArray>

namespace trevano {

// GPX 1.1 for other track tools: one track per recording, named after it.
class GpxTraceWriter {
public:
    static constexpr const char* kNamespace = "http://www.topografix.com/GPX/1/1";

    static QByteArray document(const QList<RecordingTrack>& tracks);
    // Saved atomically, as the KML export. Throws TrackFileError.
    static void save(const QList<RecordingTrack>& tracks, const QString& path);
};

} // namespace trevano
