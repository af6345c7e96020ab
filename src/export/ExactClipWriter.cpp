#include "export/ExactClipWriter.h"

namespace trevano {

ClipExportResult ExactClipWriter::write(const ClipRequest&, const ClipTelemetry&, const ClipProgressReport&,
                                        const ClipCancelFlag&) {
    ClipExportResult result;
    result.error = QStringLiteral("Exact clip export is not available yet");
    return result;
}

} // namespace trevano
