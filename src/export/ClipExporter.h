#pragma once

#include "export/ClipExportProgress.h"
#include "export/ClipExportResult.h"
#include "export/ClipRequest.h"

namespace trevano {

// Writes a clip of a recording (or a trip): its MP4 (or one per view), the range's
// telemetry in the recorder's data track with times from the clip's start, and the same
// telemetry beside it as GPX and CSV. Files are written under temporary names and renamed
// only when complete: a failure or a cancel leaves no file under a final name and never
// touches a file that was there before.
//
//     ClipRequest request;
//     request.views = {{"front", {{front_path, 60000}}}, {"rear", {{rear_path, 60000}}}};
//     request.from_ms = 12000; request.to_ms = 42000; request.output_path = "/tmp/clip.mp4";
//     ClipCancelFlag cancel{false};
//     ClipExportResult result = ClipExporter::exportClip(request, report, cancel);
//
// Runs on the caller's thread, for as long as the export takes.
class ClipExporter {
public:
    static ClipExportResult exportClip(const ClipRequest& request, const ClipProgressReport& report,
                                       const ClipCancelFlag& cancel);

    // Why a request cannot be exported as it is (no views, an empty range, a layout that
    // fast mode cannot copy, blurring asked in fast mode); empty when it can.
    static QString problemWith(const ClipRequest& request);
};

} // namespace trevano
