#pragma once

#include "core/library/RecordingTrack.h"
#include "core/library/TripTrack.h"

#include <QStringList>

#include <functional>

namespace trevano::cli {

using TracksSave = std::function<void(const QList<RecordingTrack>&, const QString&)>;
using TripSave = std::function<void(const TripTrack&, const QString&)>;

// The shared body of the kml and gpx commands: either --db PATH -o FILE, the tracks of the
// library, or --trip N [--gap-s S] CARDFOLDER FILE, one trip of a card as one track; then
// the writer.
int runTrackExport(const char* command, const QStringList& arguments, const TracksSave& save,
                   const TripSave& save_trip);

} // namespace trevano::cli
