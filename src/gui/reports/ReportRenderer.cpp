#include "gui/reports/ReportRenderer.h"

#include "core/reports/ReportFileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryFile>

#include <filesystem>

namespace trevano {

namespace {

QPageLayout a4(QPageLayout::Orientation orientation) {
    const double m = ReportDocument::kMarginMm;
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(m, m, m, m), QPageLayout::Millimeter);
}

void paintPage(QPainter& painter, const QPagedPaintDevice& device, int resolution_dpi,
               const ReportPage& page) {
    // The painter's own viewport keeps the first page's shape after an orientation
    // change; the page layout knows the real printable area.
    const QRect printable = device.pageLayout().paintRectPixels(resolution_dpi);
    const double points_to_pixels = resolution_dpi / 72.0;
    QSizeF area(printable.width() / points_to_pixels, printable.height() / points_to_pixels);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(points_to_pixels, points_to_pixels);
    const bool landscape_area = area.width() > area.height();
    const bool wants_landscape = page.orientation == QPageLayout::Landscape;
    if (landscape_area != wants_landscape) {
        // A device that cannot turn the page mid-document (the print preview): turn the
        // drawing instead, its top to the sheet's left edge as landscape pages print.
        painter.translate(0, area.height());
        painter.rotate(-90);
        area.transpose();
    }
    page.paint(painter, QRectF(QPointF(0, 0), area));
    painter.restore();
}

// The preview's printer keeps its first page layout for the whole document (and warns
// when asked to change it); PDF-based engines (files, CUPS printers) turn every page.
bool canChangeLayoutWhilePainting(QPagedPaintDevice& device) {
    auto* printer = dynamic_cast<QPrinter*>(&device);
    return !printer || !printer->paintEngine() || printer->paintEngine()->type() == QPaintEngine::Pdf;
}

} // namespace

void ReportRenderer::render(QPagedPaintDevice& device, int resolution_dpi, const ReportDocument& document) {
    if (document.pages.isEmpty())
        return;
    device.setPageLayout(a4(document.pages.first().orientation));
    QPainter painter(&device);
    for (int i = 0; i < document.pages.size(); ++i) {
        const ReportPage& page = document.pages[i];
        if (i > 0) {
            if (canChangeLayoutWhilePainting(device))
                device.setPageLayout(a4(page.orientation));
            device.newPage();
        }
        paintPage(painter, device, resolution_dpi, page);
    }
}

void ReportRenderer::savePdf(const QString& path, const ReportDocument& document) {
    const QFileInfo target(path);
    QTemporaryFile partial(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!partial.open())
        throw ReportFileError(QStringLiteral("The PDF file %1 cannot be written: %2")
                                  .arg(QDir::toNativeSeparators(path), partial.errorString()));
    {
        QPdfWriter writer(&partial);
        writer.setResolution(kPdfResolutionDpi);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Trevano"));
        render(writer, kPdfResolutionDpi, document);
    }
    if (!partial.flush() || partial.error() != QFileDevice::NoError)
        throw ReportFileError(QStringLiteral("The PDF file %1 cannot be written: %2")
                                  .arg(QDir::toNativeSeparators(path), partial.errorString()));
    partial.close();
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(partial.fileName()).toStdString(),
                            QFile::encodeName(path).toStdString(), error);
    if (error)
        throw ReportFileError(
            QStringLiteral("The PDF file %1 cannot be written: %2")
                .arg(QDir::toNativeSeparators(path), QString::fromStdString(error.message())));
    partial.setAutoRemove(false);
    // QTemporaryFile creates files readable by the owner only; a report is an ordinary document.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace trevano
