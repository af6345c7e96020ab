#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace trevano {

// One item of the Event Report's picture list: a front picture with its caption, or a
// rear picture without one.
struct EventReportItem {
    QImage picture;
    QString caption;
};

// The pictures collected for the Event Report, front and rear alternating, at most two
// captures. Three lists move together: the capture list (shown while collecting), the
// report list (with the captions) and the image list (the pictures for the report's
// second page). Preview empties the last two only, so the capture list still refuses a
// third capture until it is cleared.
class EventCaptureCollection {
public:
    static constexpr int kMaxPictures = 4;

    bool isEmpty() const { return capture_list_.isEmpty(); }
    bool isFull() const { return capture_list_.size() >= kMaxPictures; }

    // Appends one capture (front, then rear). Every list keeps each picture whole, at its
    // own size and shape: the report fits it into its place, never cuts it (a picture cut
    // to a fixed size from its top left loses the recorder's date and speed along its
    // bottom). Returns false when full.
    bool add(const QImage& front, const QImage& rear, const QString& front_caption);
    void clear();
    void clearReport();

    const QList<QImage>& captureList() const { return capture_list_; }
    const QList<EventReportItem>& reportList() const { return report_list_; }
    const QList<QImage>& imageList() const { return image_list_; }

    // The caption of a front picture; CR (character 13) separates its lines.
    static QString caption(const QString& latitude, const QString& longitude, const QString& speed,
                           const QString& gx, const QString& gy, const QString& gz);

private:
    QList<QImage> capture_list_;
    QList<EventReportItem> report_list_;
    QList<QImage> image_list_;
};

} // namespace trevano
