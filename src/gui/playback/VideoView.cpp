#include "gui/playback/VideoView.h"

#include <QPainter>
#include <QResizeEvent>

namespace trevano {

VideoView::VideoView(QWidget* parent)
    : QWidget(parent)
    , frame_size_(size())
{
    // Every pixel is painted here, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize VideoView::frameSize() const
{
    std::lock_guard lock(mutex_);
    return frame_size_;
}

void VideoView::presentFrame(const QImage& frame, std::int64_t time_ms)
{
    {
        std::lock_guard lock(mutex_);
        frame_ = frame;
        frame_time_ms_ = time_ms;
    }
    // One queued repaint at a time: a UI thread that falls behind paints the latest
    // picture once instead of working through a backlog.
    if (!repaint_queued_.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                repaint_queued_ = false;
                update();
            },
            Qt::QueuedConnection);
    }
}

QImage VideoView::currentFrame() const
{
    std::lock_guard lock(mutex_);
    return frame_;
}

std::int64_t VideoView::currentFrameTimeMs() const
{
    std::lock_guard lock(mutex_);
    return frame_time_ms_;
}

void VideoView::clearFrame()
{
    {
        std::lock_guard lock(mutex_);
        frame_ = QImage();
        frame_time_ms_ = -1;
    }
    update();
}

void VideoView::paintEvent(QPaintEvent* event)
{
    const QImage frame = currentFrame();
    QPainter painter(this);
    if (frame.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    if (frame.size() == size()) {
        painter.drawImage(0, 0, frame);
    } else {
        // Just resized: the player's next picture has the new size; until then the
        // last one is stretched so no stale border shows.
        painter.drawImage(rect(), frame);
    }
}

void VideoView::resizeEvent(QResizeEvent* event)
{
    {
        std::lock_guard lock(mutex_);
        frame_size_ = event->size();
    }
    QWidget::resizeEvent(event);
}

} // namespace trevano
