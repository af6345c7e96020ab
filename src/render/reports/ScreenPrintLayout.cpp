#include "render/reports/ScreenPrintLayout.h"

#include "render/reports/ReportStyle.h"

#include <QPainter>

#include <algorithm>

namespace trevano {

namespace {

constexpr int kValuePt = 10;
// Without a map each picture is about 145 x 105 mm, so both fit under the values on one
// page. With a map they give up room to it: about 100 x 72 mm each, the same shape, and
// the map takes the rest of the page down to the footer.
constexpr double kPictureWidthMm = 145;
constexpr double kPictureHeightMm = 105;
constexpr double kPictureWithMapWidthMm = 100;

// A frame padded around content, with the picture fitted into content.
void framedPicture(QPainter& painter, const QRectF& content, const QImage& image) {
    const double pad = ReportStyle::kPaddingPt;
    ReportStyle::frame(painter, content.adjusted(-pad, -pad, pad, pad));
    ReportStyle::picture(painter, content, image, PictureFit::KeepAspect);
}

// The content box of a picture of `size`, centred across width, its frame starting at y.
QRectF centredBox(double width, double y, const QSizeF& size) {
    return QRectF(QPointF((width - size.width()) / 2, y + ReportStyle::kPaddingPt), size);
}

void paint(QPainter& painter, const QRectF& area, const ScreenPrintData& data) {
    const double width = area.width();
    const double pad = ReportStyle::kPaddingPt;
    double y = ReportStyle::titleBand(painter, width, QLatin1String(ScreenPrintLayout::kTitle), 12,
                                      data.memPrintDate);

    // Values: accelerations on the left, position and speed in the middle, time on the right.
    const double rows_height = 3 * ReportStyle::lineHeight(kValuePt) + 2 * pad;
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

    const bool with_map = !data.Map.isNull() && data.Map.width() > 0 && data.Map.height() > 0;
    const double picture_width_mm = with_map ? kPictureWithMapWidthMm : kPictureWidthMm;
    const QSizeF picture(ReportStyle::mm(picture_width_mm),
                         ReportStyle::mm(picture_width_mm * kPictureHeightMm / kPictureWidthMm));
    for (const QImage* image : {&data.Picture1, &data.Picture2}) {
        const QRectF content = centredBox(width, y, picture);
        framedPicture(painter, content, *image);
        y = content.bottom() + pad + ReportStyle::kBlockGapPt;
    }

    if (with_map) {
        // The map keeps its shape: as large as the room left allows, its frame around it
        // rather than around the room, so no empty band is framed with it.
        const double bottom = area.height() - ReportStyle::lineHeight(8) - ReportStyle::kBlockGapPt;
        const QSizeF room(width - 2 * pad, std::max(0.0, bottom - y - 2 * pad));
        QSizeF size = QSizeF(data.Map.size()).scaled(room, Qt::KeepAspectRatio);
        if (!size.isEmpty())
            framedPicture(painter, centredBox(width, y, size), data.Map);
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
