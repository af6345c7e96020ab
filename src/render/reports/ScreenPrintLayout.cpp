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
// A grid of views beside a map takes at most this share of the room below the values, so
// the map keeps a useful size.
constexpr double kGridShareWithMap = 0.62;
constexpr int kCaptionPt = 8;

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

// Every view in a grid of two rows, framed and named, from y down; no higher than
// max_height. Returns the y below it.
double viewGrid(QPainter& painter, double width, double y, double max_height, const QList<QImage>& views,
                const QStringList& captions) {
    const double pad = ReportStyle::kPaddingPt;
    const double gap = ReportStyle::kBlockGapPt;
    const double caption_height = ReportStyle::lineHeight(kCaptionPt);
    const int count = int(views.size());
    const int columns = count <= 4 ? 2 : 3;
    const int rows = (count + columns - 1) / columns;
    // The pictures' shape as without a grid; narrower where the height does not allow it.
    double picture_width = (width - (columns - 1) * gap) / columns - 2 * pad;
    double picture_height = picture_width * kPictureHeightMm / kPictureWidthMm;
    const double row_extra = caption_height + 2 * pad + gap;
    if (rows * (picture_height + row_extra) > max_height) {
        picture_height = std::max(0.0, max_height / rows - row_extra);
        picture_width = picture_height * kPictureWidthMm / kPictureHeightMm;
    }
    const double cell_width = picture_width + 2 * pad;
    for (int view = 0; view < count; ++view) {
        const int row = view / columns;
        const int in_row = std::min(columns, count - row * columns);
        const double left =
            (width - in_row * cell_width - (in_row - 1) * gap) / 2 + (view % columns) * (cell_width + gap);
        const double top = y + row * (picture_height + row_extra);
        // Every caption in black: a frame drawn before leaves its own pen behind.
        painter.save();
        painter.setFont(ReportStyle::font(kCaptionPt));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(left, top, cell_width, caption_height), Qt::AlignLeft | Qt::AlignVCenter,
                         captions.value(view, QStringLiteral("View %1").arg(view + 1)));
        painter.restore();
        framedPicture(painter, QRectF(left + pad, top + caption_height + pad, picture_width, picture_height),
                      views.at(view));
    }
    return y + rows * (picture_height + row_extra);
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
         // The unit only beside a speed: an empty field says there was none.
         {QStringLiteral("Speed"), data.panel.memSpeed.isEmpty()
                                       ? QString()
                                       : data.panel.memSpeed + QLatin1Char(' ') + data.memSpeedUnit}},
        64, kValuePt);
    ReportStyle::fieldRows(painter, QRectF(values.left() + column * 2.05, y, column * 0.95, rows_height),
                           {{QStringLiteral("Time"), data.panel.memDate}}, 32, kValuePt);
    y = values.bottom() + ReportStyle::kBlockGapPt;

    const bool with_map = !data.Map.isNull() && data.Map.width() > 0 && data.Map.height() > 0;
    const double picture_width_mm = with_map ? kPictureWithMapWidthMm : kPictureWidthMm;
    const QSizeF picture(ReportStyle::mm(picture_width_mm),
                         ReportStyle::mm(picture_width_mm * kPictureHeightMm / kPictureWidthMm));
    if (data.FurtherPictures.isEmpty()) {
        for (const QImage* image : {&data.Picture1, &data.Picture2}) {
            const QRectF content = centredBox(width, y, picture);
            framedPicture(painter, content, *image);
            y = content.bottom() + pad + ReportStyle::kBlockGapPt;
        }
    } else {
        QList<QImage> views{data.Picture1, data.Picture2};
        views += data.FurtherPictures;
        const double room = area.height() - ReportStyle::lineHeight(8) - ReportStyle::kBlockGapPt - y;
        y = viewGrid(painter, width, y, with_map ? room * kGridShareWithMap : room, views, data.ViewCaptions);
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
