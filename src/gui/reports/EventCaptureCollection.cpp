#include "gui/reports/EventCaptureCollection.h"

#include <QPainter>

namespace trevano {

bool EventCaptureCollection::add(const QImage& front, const QImage& rear, const QString& front_caption,
                                 FileLayout layout) {
    if (isFull())
        return false;
    const QSize front_size = layout == FileLayout::SingleFile ? front.size() : kTwoFilePictureSize;
    const QSize rear_size = layout == FileLayout::SingleFile ? front.size() : kTwoFilePictureSize;
    image_list_ << sized(front, front_size) << sized(rear, rear_size);
    capture_list_ << front << rear;
    report_list_ << EventReportItem{front, front_caption} << EventReportItem{rear, QString()};
    return true;
}

void EventCaptureCollection::clear() {
    capture_list_.clear();
    clearReport();
}

void EventCaptureCollection::clearReport() {
    report_list_.clear();
    image_list_.clear();
}

QString EventCaptureCollection::caption(const QString& latitude, const QString& longitude,
                                        const QString& speed, const QString& gx, const QString& gy,
                                        const QString& gz) {
    const QChar cr(13);
    return QStringLiteral("Latitude:") + latitude + cr + QStringLiteral("Longitude:") + longitude + cr +
           QStringLiteral("Speed:") + speed + cr + QStringLiteral("X:") + gx + QStringLiteral(" Y:") + gy +
           QStringLiteral(" Z:") + gz;
}

QImage EventCaptureCollection::sized(const QImage& picture, const QSize& size) {
    if (picture.size() == size)
        return picture;
    QImage result(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_RGB32);
    result.fill(Qt::black);
    QPainter painter(&result);
    painter.drawImage(QPoint(0, 0), picture);
    return result;
}

} // namespace trevano
