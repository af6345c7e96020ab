/*
 * Builds a print preview window for a report, sized to fit the screen, and adds a "PDF" action
 * that saves the same report as a PDF file. create connects the preview's paint requests to
 * ReportRenderer::render with its own copy of the document, so every repaint or print draws from
 * that copy. run shows the preview modally through UserDialogs and destroys it once it closes.
 * savePdfAs asks for a path, adds a missing ".pdf" suffix and turns a ReportFileError into an
 * error message. The UserDialogs captured by reference in the action must outlive the preview.
 */
#include "gui/reports/ReportPreview.h"

#include "core/reports/ReportFileError.h"
#include "gui/common/UserDialogs.h"
#include "render/reports/ReportRenderer.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStandardPaths>
#include <QToolBar>

namespace trevano {

QRect ReportPreview::fittedGeometry(const QWidget* parent) {
    // The screen of the window it is opened from (the primary one without); its free area
    // leaves out task bars and panels.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Without any screen, a 1024 by 768 area stands in.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Room for the title bar and frame a window manager adds around the client area.
    const QRect room = available.adjusted(kScreenMargin_px, kScreenMargin_px + kTitleBar_px,
                                          -kScreenMargin_px, -kScreenMargin_px);
    // boundedTo clips width and height separately, so the shape is not kept: a free area of 1366
    // by 768 gives room of 1334 by 704 (768 - 16 - 32 - 16), and the preview opens at 900 by 704.
    QRect geometry(QPoint(0, 0), QSize(kPreferredSize).boundedTo(room.size()));
    geometry.moveCenter(room.center());
    return geometry;
}

std::unique_ptr<QPrintPreviewDialog> ReportPreview::create(UserDialogs& dialogs, QWidget* parent,
                                                           const ReportDocument& document,
                                                           const QString& proposed_pdf_name) {
    auto preview = std::make_unique<QPrintPreviewDialog>(parent);
    preview->setWindowTitle(document.title);
    preview->setGeometry(fittedGeometry(parent));
    // The lambda copies the document, so the caller's document may go away while the preview is
    // open.
    QObject::connect(preview.get(), &QPrintPreviewDialog::paintRequested, preview.get(),
                     [document](QPrinter* printer) {
                         printer->setDocName(document.title);
                         ReportRenderer::render(*printer, printer->resolution(), document);
                     });
    auto* pdf = new QAction(QLatin1String(kPdfActionText), preview.get());
    pdf->setObjectName(QStringLiteral("actionSavePdf"));
    pdf->setToolTip(QStringLiteral("Save the report as a PDF file"));
    pdf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QWidget* dialog_parent = preview.get();
    // With the preview as context, the connection ends when the preview is destroyed, so
    // dialog_parent is never used after that.
    QObject::connect(pdf, &QAction::triggered, preview.get(),
                     [&dialogs, dialog_parent, document, proposed_pdf_name] {
                         savePdfAs(dialogs, dialog_parent, document, proposed_pdf_name);
                     });
    // Only the first toolbar found gets the button; without one, the action is added to the dialog
    // and only its shortcut can trigger it.
    if (auto* toolbar = preview->findChild<QToolBar*>()) {
        toolbar->addSeparator();
        toolbar->addAction(pdf);
    } else {
        preview->addAction(pdf);
    }
    return preview;
}

void ReportPreview::run(UserDialogs& dialogs, QWidget* parent, const ReportDocument& document,
                        const QString& proposed_pdf_name) {
    std::unique_ptr<QPrintPreviewDialog> preview = create(dialogs, parent, document, proposed_pdf_name);
    dialogs.runModal(preview.get());
}

QString ReportPreview::savePdfAs(UserDialogs& dialogs, QWidget* parent, const ReportDocument& document,
                                 const QString& proposed_pdf_name) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path =
        dialogs.saveFileName(parent, QStringLiteral("Save as PDF"), QDir(folder).filePath(proposed_pdf_name),
                             QStringLiteral("PDF Files (*.pdf)"));
    if (path.isEmpty())
        return QString();
    // "report" becomes "report.pdf", while "report.PDF" stays as it is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    try {
        ReportRenderer::savePdf(path, document);
        return path;
    } catch (const ReportFileError& error) {
        dialogs.showMessage(parent, MessageKind::Error, error.message());
        return QString();
    }
}

} // namespace trevano
