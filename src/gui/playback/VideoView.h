#pragma once

#include "engine/FrameSink.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace trevano {

// The view window a player draws into: a plain widget that paints the latest
// picture the player delivered. Pictures arrive on the player's threads, are kept
// under a lock and painted on the UI thread; the player converts them to the
// largest size of the picture's own shape that fits the widget, so painting is a
// plain copy, centred, with black bars beside or above and below it.
class VideoView : public QWidget, public FrameSink {
    Q_OBJECT

public:
    explicit VideoView(QWidget* parent = nullptr);

    QSize frameSize() const override;
    void presentFrame(const QImage& frame, std::int64_t time_ms) override;
    void presentFrameWithFullSize(const QImage& frame, std::int64_t time_ms,
                                  FullSizeConversion full_size) override;

    // The picture on screen and its time (-1 before the first), for printing and capture.
    QImage currentFrame() const;
    std::int64_t currentFrameTimeMs() const;
    // The picture on screen at the recording's own size (converted now, on the calling
    // thread); the picture on screen when the player gave no means to convert it.
    QImage currentFrameFullSize() const;
    // Back to the empty (black) view.
    void clearFrame() override;
    // Where a picture of that size is painted in a view of that size.
    static QRect pictureRect(QSize picture, QSize view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    mutable std::mutex mutex_;
    QImage frame_;
    FullSizeConversion full_size_; // of frame_
    std::int64_t frame_time_ms_ = -1;
    QSize frame_size_;
    std::atomic<bool> repaint_queued_{false};
};

} // namespace trevano
