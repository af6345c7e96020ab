#include "render/reports/ScreenPrintLayout.h"

#include "render/reports/ReportStyle.h"

#include <QPainter>

namespace trevano {

namespace {

constexpr int kValuePt = 10;
// Each picture is about 145 x 105 mm, so both fit under the values on one page.
constexpr double kPictureWidthMm = 145;
constexpr double kPictureHeightMm = 105;

void paint(QPainter& painter, const QRectF& area, const ScreenPrintData& data) {
    const double width = area.width();
    double y = ReportStyle::titleBand(painter, width, QLatin1String(ScreenPrintLayout::kTitle), 12,
                                      data.memPrintDate);

    // Values: accelerations on the left, position and speed in the middle, time on the right.
    const double rows_height = 3 * ReportStyle::lineHeight(kValuePt) + 2 * ReportStyle::kPaddingPt;
    const QRectF values(0, y, width, rows_height);
    ReportStyle::frame(painter, values);
    const double column = width / 3;
    ReportStyle::fieldRows(painter, QRectF(values.left(), y, column * 0.8, rows_height),
                           {{QStringLiteral("X"), data.panel.memGX},
                            {QStringLiteral("Y"), data.panel.memGY},
                            {QStringLiteral("Z"), data.panel.memGZ}},
                           18, kValuePt);
    ReportStyle::fieldRows(
        painter, QRectF(values.left() + column * 0.8, y, column * 1.25, rows_height),
        {{QStringLiteral("Latitude"), data.panel.memLatitude},
         {QStringLiteral("Longitude"), data.panel.memLongitude},
         {QStringLiteral("Speed"), data.panel.memSpeed + QLatin1Char(' ') + data.memSpeedUnit}},
        64, kValuePt);
    ReportStyle::fieldRows(painter, QRectF(values.left() + column * 2.05, y, column * 0.95, rows_height),
                           {{QStringLiteral("Time"), data.panel.memDate}}, 32, kValuePt);
    y = values.bottom() + ReportStyle::kBlockGapPt;

    const QSizeF picture(ReportStyle::mm(kPictureWidthMm), ReportStyle::mm(kPictureHeightMm));
    for (const QImage* image : {&data.Picture1, &data.Picture2}) {
        const QRectF frame((width - picture.width()) / 2 - ReportStyle::kPaddingPt, y,
                           picture.width() + 2 * ReportStyle::kPaddingPt,
                           picture.height() + 2 * ReportStyle::kPaddingPt);
        ReportStyle::frame(painter, frame);
        ReportStyle::picture(painter,
                             frame.adjusted(ReportStyle::kPaddingPt, ReportStyle::kPaddingPt,
                                            -ReportStyle::kPaddingPt, -ReportStyle::kPaddingPt),
                             *image, PictureFit::KeepAspect);
        y = frame.bottom() + ReportStyle::kBlockGapPt;
    }
    ReportStyle::footer(painter, area, QStringLiteral("1"));
}

} // namespace

ReportDocument ScreenPrintLayout::document(const ScreenPrintData& data) {
    return ReportDocument::onePage(
        QLatin1String(kTitle), QPageLayout::Portrait,
        [data](QPainter& painter, const QRectF& area) { paint(painter, area, data); });
}

} // namespace trevano
