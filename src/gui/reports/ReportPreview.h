#pragma once

#include "render/reports/ReportDocument.h"

#include <memory>

class QPrintPreviewDialog;
class QWidget;

namespace trevano {

class UserDialogs;

// The preview of a report: pages, zoom, page set-up and print from the standard
// preview window, plus a "PDF" action that saves the report as a PDF file.
class ReportPreview {
public:
    static constexpr const char* kPdfActionText = "PDF";

    // The preview window, ready to be shown (tests look at it without showing it).
    static std::unique_ptr<QPrintPreviewDialog> create(UserDialogs& dialogs, QWidget* parent,
                                                       const ReportDocument& document,
                                                       const QString& proposed_pdf_name);
    // Shows the preview modally; returns when it is closed.
    static void run(UserDialogs& dialogs, QWidget* parent, const ReportDocument& document,
                    const QString& proposed_pdf_name);
    // Asks for a file name and writes the PDF; a failure is shown as a message. Returns
    // the path written, empty when cancelled or failed.
    static QString savePdfAs(UserDialogs& dialogs, QWidget* parent, const ReportDocument& document,
                             const QString& proposed_pdf_name);
};

} // namespace trevano
