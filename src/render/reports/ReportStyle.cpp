#include "render/reports/ReportStyle.h"

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>

namespace trevano {

namespace {

const QColor kInk(0x20, 0x20, 0x20);
const QColor kStripStart(0x1d, 0x3b, 0x6e);
const QColor kStripEnd(0x7f, 0xb2, 0xe5);
const QColor kFrame(0x8a, 0x9b, 0xb4);
const QColor kCaption(0x1d, 0x3b, 0x6e);
const QColor kMuted(0x60, 0x60, 0x60);

constexpr double kStripHeightPt = 34;

} // namespace

QFont ReportStyle::font(int size_pt, QFont::Weight weight) {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(size_pt);
    font.setWeight(weight);
    return font;
}

double ReportStyle::titleBand(QPainter& painter, double width, const QString& title, int title_pt,
                              const QString& print_date) {
    const QRectF strip(0, 0, width, kStripHeightPt);
    QLinearGradient gradient(strip.topLeft(), strip.topRight());
    gradient.setColorAt(0, kStripStart);
    gradient.setColorAt(1, kStripEnd);
    painter.fillRect(strip, gradient);

    painter.setPen(Qt::white);
    painter.setFont(font(title_pt, QFont::Bold));
    painter.drawText(strip, Qt::AlignCenter, title);

    painter.setPen(kMuted);
    painter.setFont(font(8));
    const QRectF date_row(0, strip.bottom() + 2, width, lineHeight(8));
    painter.drawText(date_row, Qt::AlignRight | Qt::AlignVCenter, print_date);
    return date_row.bottom() + kBlockGapPt;
}

double ReportStyle::blockCaption(QPainter& painter, const QPointF& at, double width, const QString& caption) {
    painter.setPen(kCaption);
    painter.setFont(font(9, QFont::Bold));
    const QRectF row(at, QSizeF(width, lineHeight(9)));
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, caption);
    return row.height();
}

void ReportStyle::frame(QPainter& painter, const QRectF& box) {
    painter.setPen(QPen(kFrame, 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
}

void ReportStyle::captionedBlock(QPainter& painter, double& y, double width, const QString& caption,
                                 double content_height, const std::function<void(const QRectF& box)>& draw) {
    y += blockCaption(painter, QPointF(0, y), width, caption);
    const QRectF box(0, y, width, content_height + 2 * kPaddingPt);
    frame(painter, box);
    draw(box);
    y = box.bottom() + kBlockGapPt;
}

void ReportStyle::vehicleBlock(QPainter& painter, double& y, double width, const QString& plate_number,
                               const QString& driver, const QString& remark) {
    constexpr int kVehiclePt = 11;
    captionedBlock(painter, y, width, QStringLiteral("Vehicle"), 3 * lineHeight(kVehiclePt),
                   [&](const QRectF& box) {
                       fieldRows(painter, box,
                                 {{QStringLiteral("Plate Number"), plate_number},
                                  {QStringLiteral("Driver"), driver},
                                  {QStringLiteral("Remark"), remark}},
                                 110, kVehiclePt);
                   });
}

void ReportStyle::fieldRows(QPainter& painter, const QRectF& box, const QList<QPair<QString, QString>>& rows,
                            double label_width, int size_pt) {
    const double row_height = lineHeight(size_pt);
    double y = box.top() + kPaddingPt;
    for (const auto& [label, value] : rows) {
        const QRectF label_cell(box.left() + kPaddingPt, y, label_width, row_height);
        const QRectF value_cell(label_cell.right() + 4, y, box.right() - kPaddingPt - label_cell.right() - 4,
                                row_height);
        painter.setPen(kMuted);
        painter.setFont(font(size_pt, QFont::Bold));
        painter.drawText(label_cell, Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.setPen(kInk);
        painter.setFont(font(size_pt));
        painter.drawText(value_cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(value, Qt::ElideRight, int(value_cell.width())));
        y += row_height;
    }
}

void ReportStyle::textLines(QPainter& painter, const QRectF& box, const QStringList& lines, int size_pt) {
    painter.setPen(kInk);
    painter.setFont(font(size_pt));
    const double row_height = lineHeight(size_pt);
    double y = box.top() + kPaddingPt;
    for (const QString& line : lines) {
        painter.drawText(QRectF(box.left() + kPaddingPt, y, box.width() - 2 * kPaddingPt, row_height),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += row_height;
    }
}

void ReportStyle::picture(QPainter& painter, const QRectF& box, const QImage& image, PictureFit fit) {
    if (image.isNull()) {
        painter.fillRect(box, QColor(0xf2, 0xf4, 0xf7));
        return;
    }
    QRectF target = box;
    if (fit == PictureFit::KeepAspect) {
        QSizeF size = image.size();
        size.scale(box.size(), Qt::KeepAspectRatio);
        target = QRectF(QPointF(0, 0), size);
        target.moveCenter(box.center());
    }
    painter.drawImage(target, image);
}

QString ReportStyle::printDate(const QDateTime& local_time) {
    return local_time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

void ReportStyle::footer(QPainter& painter, const QRectF& area, const QString& text) {
    painter.setPen(kMuted);
    painter.setFont(font(8));
    const QRectF row(area.left(), area.bottom() - lineHeight(8), area.width(), lineHeight(8));
    painter.setPen(QPen(kFrame, 0.5));
    painter.drawLine(row.topLeft(), row.topRight());
    painter.setPen(kMuted);
    painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, text);
}

} // namespace trevano
