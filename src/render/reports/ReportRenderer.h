#pragma once

#include "render/reports/ReportDocument.h"

#include <QImage>

class QPagedPaintDevice;

namespace trevano {

// Draws a report onto any paged device: the preview's printer, a real printer or a
// PDF file. Each page gets its own orientation.
class ReportRenderer {
public:
    static constexpr int kPdfResolutionDpi = 300;

    // The device must not be painted on yet. False when painting could not begin or
    // end (the device reported a failure).
    static bool render(QPagedPaintDevice& device, int resolution_dpi, const ReportDocument& document);
    // One page as a picture of the whole A4 sheet, margins included, on white.
    static QImage pagePicture(const ReportPage& page, int resolution_dpi);
    // Writes the report as a PDF file through the one safe save, so a failure (a full
    // disk, say) leaves an earlier file as it was. Throws ReportFileError naming the
    // file and the reason.
    static void savePdf(const QString& path, const ReportDocument& document);
};

} // namespace trevano
