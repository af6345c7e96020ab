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
// report list (with the captions) and the image list (the pictures at their set sizes
// for the report's second page). Preview empties the last two only, so the capture list
// still refuses a third capture until it is cleared.
class EventCaptureCollection {
public:
    static constexpr int kMaxPictures = 4;
    // The size of both pictures in the image list when the views come from two files.
    static constexpr QSize kTwoFilePictureSize{500, 375};

    bool isEmpty() const { return capture_list_.isEmpty(); }
    bool isFull() const { return capture_list_.size() >= kMaxPictures; }

    // Appends one capture (front, then rear). In single-file mode the rear picture takes
    // the front picture's size; otherwise both take 500 x 375. A picture is cut or
    // padded to its size from the top left, never scaled. Returns false when full.
    enum class FileLayout { SingleFile, TwoFiles };
    bool add(const QImage& front, const QImage& rear, const QString& front_caption, FileLayout layout);
    void clear();
    void clearReport();

    const QList<QImage>& captureList() const { return capture_list_; }
    const QList<EventReportItem>& reportList() const { return report_list_; }
    const QList<QImage>& imageList() const { return image_list_; }

    // The caption of a front picture; CR (character 13) separates its lines.
    static QString caption(const QString& latitude, const QString& longitude, const QString& speed,
                           const QString& gx, const QString& gy, const QString& gz);
    static QImage sized(const QImage& picture, const QSize& size);

private:
    QList<QImage> capture_list_;
    QList<EventReportItem> report_list_;
    QList<QImage> image_list_;
};

} // namespace trevano
