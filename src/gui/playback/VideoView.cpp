#include "gui/playback/VideoView.h"

#include "gui/playback/ViewSizeLog.h"

#include <QPainter>
#include <QRegion>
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
    presentFrameWithFullSize(frame, time_ms, {});
}

void VideoView::presentFrameWithFullSize(const QImage& frame, std::int64_t time_ms, FullSizeConversion full_size)
{
    {
        std::lock_guard lock(mutex_);
        frame_ = frame;
        full_size_ = std::move(full_size);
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

QImage VideoView::currentFrameFullSize() const
{
    FullSizeConversion full_size;
    QImage frame;
    {
        std::lock_guard lock(mutex_);
        full_size = full_size_;
        frame = frame_;
    }
    // Converted outside the lock: the player must not wait on a conversion to present.
    if (full_size) {
        const QImage converted = full_size();
        if (!converted.isNull())
            return converted;
    }
    return frame;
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
        full_size_ = {};
        frame_time_ms_ = -1;
    }
    update();
}

QRect VideoView::pictureRect(QSize picture, QSize view)
{
    if (picture.isEmpty() || view.isEmpty())
        return {};
    // The player converts to the fitted size, which fills the view in one direction;
    // a picture of another size (the view was just resized, the next picture is on its
    // way) is scaled to fit, its shape kept.
    const bool fitted = picture.width() <= view.width() && picture.height() <= view.height() &&
                        (picture.width() == view.width() || picture.height() == view.height());
    const QSize shown = fitted ? picture : picture.scaled(view, Qt::KeepAspectRatio);
    return QRect(QPoint((view.width() - shown.width()) / 2, (view.height() - shown.height()) / 2), shown);
}

void VideoView::paintEvent(QPaintEvent* event)
{
    const QImage frame = currentFrame();
    QPainter painter(this);
    const QRect target = pictureRect(frame.size(), size());
    if (target.isEmpty()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    // The bars around a picture of another shape than the view stay black.
    QRegion bars(event->rect());
    bars -= target;
    for (const QRect& bar : bars)
        painter.fillRect(bar, Qt::black);
    ViewSizeLog::noteShown(*this, target.size());
    if (target.size() == frame.size())
        painter.drawImage(target.topLeft(), frame);
    else
        painter.drawImage(target, frame);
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
