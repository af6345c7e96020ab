#include "render/reports/ReportRenderer.h"

#include "core/library/AtomicFile.h"
#include "core/reports/ReportFileError.h"

#include <QBuffer>
#include <QDir>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace trevano {

namespace {

QPageLayout a4(QPageLayout::Orientation orientation) {
    const double m = ReportDocument::kMarginMm;
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(m, m, m, m), QPageLayout::Millimeter);
}

// The print preview records the pages as pictures (its engine's type) on one sheet size.
bool isPreview(const QPagedPaintDevice& device) {
    const QPaintEngine* engine = device.paintEngine();
    return engine && engine->type() == QPaintEngine::Picture;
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
        if (isPreview(device)) {
            // The preview shows every page on the first page's sheet: the page is drawn
            // upright, whole and in its shape, as large as the sheet allows.
            const QSizeF page_area = area.transposed();
            const double fit = std::min(area.width() / page_area.width(), area.height() / page_area.height());
            painter.scale(fit, fit);
            area = page_area;
        } else {
            // A printer that cannot turn the page mid-document: the drawing is turned
            // instead, its top to the sheet's left edge, as landscape pages print.
            painter.translate(0, area.height());
            painter.rotate(-90);
            area.transpose();
        }
    }
    // Nothing of the page is cut by a clip left from the sheet's other shape.
    painter.setClipping(false);
    page.paint(painter, QRectF(QPointF(0, 0), area));
    painter.restore();
}

// The preview's printer keeps its first page layout for the whole document (and warns
// when asked to change it); PDF-based engines (files, CUPS printers) turn every page.
bool canChangeLayoutWhilePainting(QPagedPaintDevice& device) {
    const QPaintEngine* engine = device.paintEngine();
    return !engine || engine->type() == QPaintEngine::Pdf;
}

} // namespace

bool ReportRenderer::render(QPagedPaintDevice& device, int resolution_dpi, const ReportDocument& document) {
    if (document.pages.isEmpty())
        return true;
    device.setPageLayout(a4(document.pages.first().orientation));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int i = 0; i < document.pages.size(); ++i) {
        const ReportPage& page = document.pages[i];
        if (i > 0) {
            if (canChangeLayoutWhilePainting(device))
                device.setPageLayout(a4(page.orientation));
            device.newPage();
        }
        paintPage(painter, device, resolution_dpi, page);
    }
    return painter.end();
}

QImage ReportRenderer::pagePicture(const ReportPage& page, int resolution_dpi) {
    const QPageLayout layout = a4(page.orientation);
    QImage picture(layout.fullRectPixels(resolution_dpi).size(), QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    picture.fill(Qt::white);
    const QRect printable = layout.paintRectPixels(resolution_dpi);
    const double points_to_pixels = resolution_dpi / 72.0;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(printable.topLeft());
    painter.scale(points_to_pixels, points_to_pixels);
    page.paint(painter,
               QRectF(0, 0, printable.width() / points_to_pixels, printable.height() / points_to_pixels));
    return picture;
}

void ReportRenderer::savePdf(const QString& path, const ReportDocument& document) {
    const QString shown_path = QDir::toNativeSeparators(path);
    // The PDF engine reports no write errors of its own: the page is drawn into memory
    // and the safe save checks every write of the file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolutionDpi);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Trevano"));
        if (!render(writer, kPdfResolutionDpi, document))
            throw ReportFileError(
                QStringLiteral("The PDF file %1 cannot be written: the report could not be drawn")
                    .arg(shown_path));
    }
    buffer.close();
    const AtomicFile::Result saved = AtomicFile::save(path, buffer.data());
    if (!saved.saved())
        throw ReportFileError(
            QStringLiteral("The PDF file %1 cannot be written: %2").arg(shown_path, saved.reason));
}

} // namespace trevano
