#include "render/reports/EcoReportLayout.h"

#include "render/reports/ReportStyle.h"

#include <QPainter>

namespace trevano {

namespace {

constexpr int kValuePt = 11;
constexpr double kChartGapPt = 10;
// A4 portrait less the margins is 538.6 pt wide.
constexpr double kPrintableWidthPt = (210.0 - 2 * ReportDocument::kMarginMm) * ReportStyle::kMmToPt;

void paint(QPainter& painter, const QRectF& area, const EcoReportData& data) {
    const double width = area.width();
    double y =
        ReportStyle::titleBand(painter, width, QLatin1String(EcoReportLayout::kTitle), 16, data.memPrintDate);

    ReportStyle::vehicleBlock(painter, y, width, data.memPlateNumber, data.memDriver, data.memRemark);
    auto block = [&](const QString& caption, double content_height,
                     const std::function<void(const QRectF&)>& draw) {
        ReportStyle::captionedBlock(painter, y, width, caption, content_height, draw);
    };
    block(QStringLiteral("Description"), data.description_lines.size() * ReportStyle::lineHeight(10),
          [&](const QRectF& box) { ReportStyle::textLines(painter, box, data.description_lines, 10); });
    const QStringList results = {data.memBasePoint, data.memDriverAvg, data.memOverCount,
                                 data.memOverCountTotal, data.memFileCount};
    block(QStringLiteral("Result"), results.size() * ReportStyle::lineHeight(kValuePt),
          [&](const QRectF& box) { ReportStyle::textLines(painter, box, results, kValuePt); });

    const QSizeF chart = EcoReportLayout::chartPictureSizePt();
    block(QStringLiteral("Charts"), chart.height(), [&](const QRectF& box) {
        const double top = box.top() + ReportStyle::kPaddingPt;
        const double left = box.left() + (box.width() - 2 * chart.width() - kChartGapPt) / 2;
        ReportStyle::picture(painter, QRectF(QPointF(left, top), chart), data.chart1Pic, PictureFit::Stretch);
        ReportStyle::picture(painter, QRectF(QPointF(left + chart.width() + kChartGapPt, top), chart),
                             data.chart2Pic, PictureFit::Stretch);
    });

    ReportStyle::footer(painter, area, QStringLiteral("1 of 1"));
}

} // namespace

QSizeF EcoReportLayout::chartPictureSizePt() {
    const double width = (kPrintableWidthPt - 2 * ReportStyle::kPaddingPt - kChartGapPt) / 2;
    return QSizeF(width, width * 0.75);
}

ReportDocument EcoReportLayout::document(const EcoReportData& data) {
    return ReportDocument::onePage(
        QLatin1String(kTitle), QPageLayout::Portrait,
        [data](QPainter& painter, const QRectF& area) { paint(painter, area, data); });
}

} // namespace trevano
