#pragma once

#include "export/ClipExportProgress.h"
#include "export/ClipExportResult.h"
#include "export/ClipRequest.h"

namespace trevano {

class ClipTelemetry;

// Writes a clip in exact mode: every view's pictures are decoded from the start mark on,
// laid out (side by side, picture in picture, or each view in a file of its own),
// blurred and overlaid as asked, and encoded again with H.264; the sound view's AAC
// packets and the range's data-track samples go beside them with times from the clip's
// start. Every output is written under a temporary name and renamed when complete: a
// cancel or a failure leaves no file under a final name.
//
// Runs on the caller's thread (which composes the pictures); each view is decoded on a
// thread of its own and each output file is encoded on another.
class ExactClipWriter {
public:
    static ClipExportResult write(const ClipRequest& request, const ClipTelemetry& telemetry,
                                  const ClipProgressReport& report, const ClipCancelFlag& cancel);
};

} // namespace trevano
