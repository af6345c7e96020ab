#include "Commands.h"
#include "TrackExportCommand.h"

#include "core/library/GpxTraceWriter.h"
#include "core/library/TripTraceWriter.h"

namespace trevano::cli {

// gpx --db PATH -o FILE: GPX 1.1, one track per recording of the library.
// gpx --trip N [--gap-s S] CARDFOLDER FILE: one trip of a card as one track, a segment per
// recording, each point with its time.
int runGpx(const QStringList& arguments) {
    return runTrackExport("gpx", arguments, &GpxTraceWriter::save, &TripTraceWriter::saveGpx);
}

} // namespace trevano::cli
