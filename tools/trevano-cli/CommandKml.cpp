#include "Commands.h"
#include "TrackExportCommand.h"

#include "core/library/KmlTraceWriter.h"

namespace trevano::cli {

// kml --db PATH -o FILE: the Road Track document of the library.
int runKml(const QStringList& arguments) {
    return runTrackExport("kml", arguments, &KmlTraceWriter::save);
}

} // namespace trevano::cli
