#pragma once

#include "gui/reports/ReportDocument.h"

class QPagedPaintDevice;

namespace trevano {

// Draws a report onto any paged device: the preview's printer, a real printer or a
// PDF file. Each page gets its own orientation.
class ReportRenderer {
public:
    static constexpr int kPdfResolutionDpi = 300;

    // The device must not be painted on yet.
    static void render(QPagedPaintDevice& device, int resolution_dpi, const ReportDocument& document);
    // Writes the report as a PDF file (through a temporary file, so a failure leaves an
    // earlier file in place). Throws ReportFileError.
    static void savePdf(const QString& path, const ReportDocument& document);
};

} // namespace trevano
