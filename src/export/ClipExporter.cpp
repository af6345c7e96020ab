#include "export/ClipExporter.h"

namespace trevano {

ClipExportResult ClipExporter::exportClip(const ClipRequest& request, const ClipProgressReport& /*report*/,
                                          const ClipCancelFlag& /*cancel*/) {
    ClipExportResult result;
    result.error = problemWith(request);
    if (result.error.isEmpty())
        result.error = QStringLiteral("Clip export is not available yet");
    return result;
}

QString ClipExporter::problemWith(const ClipRequest& request) {
    if (request.views.empty())
        return QStringLiteral("There is no recording to export.");
    if (request.to_ms <= request.from_ms)
        return QStringLiteral("The end mark must come after the start mark.");
    if (request.quality == ClipQuality::Fast && request.layout != ClipLayout::EachView)
        return QStringLiteral("Fast export copies each view to its own file: choose \"each view\" or exact.");
    if (request.quality == ClipQuality::Fast && request.blur != BlurNothing)
        return QStringLiteral("Blurring needs exact export.");
    if (request.quality == ClipQuality::Fast && request.overlay == ClipOverlay::On)
        return QStringLiteral("The overlay needs exact export.");
    return {};
}

} // namespace trevano
