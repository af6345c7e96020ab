#include "Commands.h"
#include "TrackExportCommand.h"

#include "core/library/KmlTraceWriter.h"
#include "core/library/TripTraceWriter.h"

namespace trevano::cli {

// kml --db PATH -o FILE: the Road Track document of the library.
// kml --trip N [--gap-s S] CARDFOLDER FILE: one trip of a card as one line.
int runKml(const QStringList& arguments) {
    return runTrackExport("kml", arguments, &KmlTraceWriter::save, &TripTraceWriter::saveKml);
}

} // namespace trevano::cli
