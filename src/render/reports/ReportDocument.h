#pragma once

#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace trevano {

// One page of a report. The painter's unit is the typographic point (1/72 inch) with
// the origin at the top-left corner of the printable area (inside the margins), so
// one layout routine serves the preview, the printer and the PDF file alike.
struct ReportPage {
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // area: the printable area in points, starting at (0, 0).
    std::function<void(QPainter& painter, const QRectF& area)> paint;
};

// A report: A4 pages with 10 mm margins.
struct ReportDocument {
    static constexpr double kMarginMm = 10.0;
    QString title;
    QList<ReportPage> pages;

    static ReportDocument onePage(const QString& title, QPageLayout::Orientation orientation,
                                  std::function<void(QPainter& painter, const QRectF& area)> paint) {
        return ReportDocument{title, {ReportPage{orientation, std::move(paint)}}};
    }
};

} // namespace trevano
