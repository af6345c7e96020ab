#include "gui/reports/ReportPreview.h"

#include "core/reports/ReportFileError.h"
#include "gui/common/UserDialogs.h"
#include "render/reports/ReportRenderer.h"

#include <QAction>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>

namespace trevano {

std::unique_ptr<QPrintPreviewDialog> ReportPreview::create(UserDialogs& dialogs, QWidget* parent,
                                                           const ReportDocument& document,
                                                           const QString& proposed_pdf_name) {
    auto preview = std::make_unique<QPrintPreviewDialog>(parent);
    preview->setWindowTitle(document.title);
    preview->resize(900, 1000);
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
    QObject::connect(pdf, &QAction::triggered, preview.get(),
                     [&dialogs, dialog_parent, document, proposed_pdf_name] {
                         savePdfAs(dialogs, dialog_parent, document, proposed_pdf_name);
                     });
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
