#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>

#include <functional>

class QDateTime;
class QPainter;

namespace trevano {

enum class PictureFit { KeepAspect, Stretch };

// The look shared by every report: fonts, the title band, framed blocks, captions and
// the page footer. Units are points (see ReportPage).
class ReportStyle {
public:
    static constexpr double kMmToPt = 72.0 / 25.4;
    static constexpr double kBlockGapPt = 8;
    static constexpr double kPaddingPt = 6;

    static double mm(double millimetres) { return millimetres * kMmToPt; }
    // size_pt in points; the painter works in points, so the pixel size is the point size.
    static QFont font(int size_pt, QFont::Weight weight = QFont::Normal);
    static double lineHeight(int size_pt) { return size_pt * 1.55; }

    // The gradient strip with the title in the middle and the print date at the right.
    // Returns the height it took.
    static double titleBand(QPainter& painter, double width, const QString& title, int title_pt,
                            const QString& print_date);
    // A small caption above a block; returns its height.
    static double blockCaption(QPainter& painter, const QPointF& at, double width, const QString& caption);
    static void frame(QPainter& painter, const QRectF& box);
    // A caption, then a framed box across width holding content_height plus padding;
    // draw paints the content into the box. y moves below the block.
    static void captionedBlock(QPainter& painter, double& y, double width, const QString& caption,
                               double content_height, const std::function<void(const QRectF& box)>& draw);
    // Label-value rows inside box, label column label_width wide.
    // The captioned block with plate number, driver and remark that opens the ECO and
    // Event Reports.
    static void vehicleBlock(QPainter& painter, double& y, double width, const QString& plate_number,
                             const QString& driver, const QString& remark);
    static void fieldRows(QPainter& painter, const QRectF& box, const QList<QPair<QString, QString>>& rows,
                          double label_width, int size_pt);
    static void textLines(QPainter& painter, const QRectF& box, const QStringList& lines, int size_pt);
    // A picture inside box; a null picture leaves a light placeholder.
    static void picture(QPainter& painter, const QRectF& box, const QImage& image, PictureFit fit);
    // The print date of every report: "2026/12/12 13:30:05".
    static QString printDate(const QDateTime& local_time);
    // Right-aligned text at the foot of the area.
    static void footer(QPainter& painter, const QRectF& area, const QString& text);
};

} // namespace trevano
