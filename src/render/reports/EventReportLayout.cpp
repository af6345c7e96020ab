#include "render/reports/EventReportLayout.h"

#include "render/reports/ReportStyle.h"

#include <QPainter>

namespace trevano {

namespace {

constexpr int kValuePt = 11;
constexpr int kMemoPt = 8;

void paintFirstPage(QPainter& painter, const QRectF& area, const EventReportData& data) {
    const double width = area.width();
    double y = ReportStyle::titleBand(painter, width, QLatin1String(EventReportLayout::kTitle), 18,
                                      data.memPrintDate);

    ReportStyle::vehicleBlock(painter, y, width, data.memPlateNumber, data.memDriver, data.memRemark);
    auto block = [&](const QString& caption, double content_height,
                     const std::function<void(const QRectF&)>& draw) {
        ReportStyle::captionedBlock(painter, y, width, caption, content_height, draw);
    };
    block(QStringLiteral("Sensor"), 4 * ReportStyle::lineHeight(kValuePt), [&](const QRectF& box) {
        const QRectF left(box.left(), box.top(), box.width() * 0.4, box.height());
        const QRectF right(left.right(), box.top(), box.width() - left.width(), box.height());
        ReportStyle::fieldRows(painter, left,
                               {{QStringLiteral("X"), data.panel.memGX},
                                {QStringLiteral("Y"), data.panel.memGY},
                                {QStringLiteral("Z"), data.panel.memGZ}},
                               24, kValuePt);
        ReportStyle::fieldRows(painter, right,
                               {{QStringLiteral("Latitude"), data.panel.memLatitude},
                                {QStringLiteral("Longitude"), data.panel.memLongitude},
                                {QStringLiteral("Speed"), data.panel.memSpeed},
                                {QStringLiteral("Date/Time"), data.panel.memDate}},
                               80, kValuePt);
    });
    const QSizeF chart(ReportStyle::mm(173), ReportStyle::mm(31));
    block(QStringLiteral("G-Sensor"), chart.height(), [&](const QRectF& box) {
        QRectF target(QPointF(0, 0), chart);
        target.moveCenter(box.center());
        ReportStyle::picture(painter, target, data.picChart, PictureFit::Stretch);
    });
    const QSizeF map(ReportStyle::mm(133), ReportStyle::mm(59));
    block(QStringLiteral("Map"), map.height(), [&](const QRectF& box) {
        QRectF target(QPointF(0, 0), map);
        target.moveCenter(box.center());
        // The map keeps its shape whatever the size of the view it was drawn from.
        ReportStyle::picture(painter, target, data.picGoogle, PictureFit::KeepAspect);
        if (data.picGoogle.isNull()) {
            painter.setPen(QColor(0x60, 0x60, 0x60));
            painter.setFont(ReportStyle::font(kValuePt));
            painter.drawText(target, Qt::AlignCenter, QLatin1String(EventReportLayout::kNoMapNotice));
        }
    });
    ReportStyle::footer(painter, area, QStringLiteral("1 of 2"));
}

void paintPicturePage(QPainter& painter, const QRectF& area, const EventReportData& data) {
    // Two by two: each picture about 136 x 73 mm with its caption (136 x 17 mm) below.
    const QSizeF picture(ReportStyle::mm(136), ReportStyle::mm(73));
    const double memo_height = ReportStyle::mm(17);
    const double column_gap = (area.width() - 2 * picture.width()) / 3;
    const double row_height = picture.height() + memo_height;
    const double row_gap = std::max(0.0, (area.height() - ReportStyle::lineHeight(8) - 2 * row_height) / 3);
    for (int i = 0; i < 4; ++i) {
        const double left = column_gap + (i % 2) * (picture.width() + column_gap);
        const double top = row_gap + (i / 2) * (row_height + row_gap);
        const QRectF picture_box(QPointF(left, top), picture);
        ReportStyle::frame(painter, picture_box);
        if (i < data.pictures.size())
            ReportStyle::picture(painter, picture_box.adjusted(2, 2, -2, -2), data.pictures[i],
                                 PictureFit::KeepAspect);
        const QRectF memo_box(left, picture_box.bottom() + 2, picture.width(), memo_height - 2);
        if (i < data.memos.size() && !data.memos[i].isEmpty()) {
            painter.setPen(Qt::black);
            painter.setFont(ReportStyle::font(kMemoPt));
            const QStringList lines = data.memos[i].split(QChar(13));
            const double line_height = memo_box.height() / std::max<qsizetype>(4, lines.size());
            for (int line = 0; line < lines.size(); ++line)
                painter.drawText(QRectF(memo_box.left(), memo_box.top() + line * line_height,
                                        memo_box.width(), line_height),
                                 Qt::AlignHCenter | Qt::AlignVCenter, lines[line]);
        }
    }
    ReportStyle::footer(painter, area, QStringLiteral("2 of 2"));
}

} // namespace

ReportDocument EventReportLayout::document(const EventReportData& data) {
    ReportDocument document;
    document.title = QLatin1String(kTitle);
    document.pages << ReportPage{QPageLayout::Portrait, [data](QPainter& painter, const QRectF& area) {
                                     paintFirstPage(painter, area, data);
                                 }};
    document.pages << ReportPage{QPageLayout::Landscape, [data](QPainter& painter, const QRectF& area) {
                                     paintPicturePage(painter, area, data);
                                 }};
    return document;
}

} // namespace trevano
