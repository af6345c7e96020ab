#pragma once

#include "render/reports/ReportDocument.h"

#include <QRect>
#include <QSize>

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
    // The size a preview opens at where the screen has room for it; a smaller screen gets
    // the preview fitted into it.
    static constexpr QSize kPreferredSize{900, 1000};
    static constexpr int kScreenMargin_px = 16;
    static constexpr int kTitleBar_px = 32;

    // Where a preview opened from parent goes: as large as kPreferredSize allows inside the
    // free area of parent's screen, centred in it.
    static QRect fittedGeometry(const QWidget* parent);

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
