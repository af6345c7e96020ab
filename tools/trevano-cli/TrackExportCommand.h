#pragma once

#include "core/library/RecordingTrack.h"

#include <QStringList>

#include <functional>

namespace trevano::cli {

// The shared body of the kml and gpx commands: --db PATH -o FILE, the tracks of the
// library, then the writer.
int runTrackExport(const char* command, const QStringList& arguments,
                   const std::function<void(const QList<RecordingTrack>&, const QString&)>& save);

} // namespace trevano::cli
