#include "Commands.h"
#include "TrackExportCommand.h"

#include "core/library/GpxTraceWriter.h"

namespace trevano::cli {

// gpx --db PATH -o FILE: GPX 1.1, one track per recording.
int runGpx(const QStringList& arguments) {
    return runTrackExport("gpx", arguments, &GpxTraceWriter::save);
}

} // namespace trevano::cli
