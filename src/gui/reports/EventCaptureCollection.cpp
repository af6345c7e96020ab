#include "gui/reports/EventCaptureCollection.h"

namespace trevano {

bool EventCaptureCollection::add(const QImage& front, const QImage& rear, const QString& front_caption) {
    if (isFull())
        return false;
    image_list_ << front << rear;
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

} // namespace trevano
