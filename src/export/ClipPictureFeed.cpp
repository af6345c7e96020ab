/*
 * Runs a view's picture source on a worker thread and passes each picture to the consumer's next()
 * through a handoff queue that holds at most four. With a blurrer, the thread gives each picture's
 * luma plane to placesAhead and keeps the picture in a local deque until a list of places comes
 * back for it, oldest first; after the last frame, finishPlaces supplies the lists still owed.
 * Closing the queue is the stop signal: stop() closes it and joins, and run() returns when a push
 * fails or it sees the queue closed. The thread writes m_error and m_costs under m_mutex, and
 * error() and costs() read them there.
 */
#include "export/ClipPictureFeed.h"

#include "export/ClipStageTimer.h"

#include <deque>

extern "C" {
#include <libavutil/frame.h>
}

namespace trevano {

ClipPictureFeed::ClipPictureFeed(std::unique_ptr<ClipPictureSource> source, std::int64_t frame_count,
                                 std::unique_ptr<PictureBlurrer> blurrer)
    : m_source(std::move(source))
    , m_blurrer(std::move(blurrer))
    , m_frame_count(frame_count) {}

ClipPictureFeed::~ClipPictureFeed() {
    stop();
}

void ClipPictureFeed::start() {
    // Call start() at most once: assigning a new thread to a joinable m_thread calls
    // std::terminate. The lambda captures this, so the destructor's stop() must join before the
    // members go.
    m_thread = std::thread([this] { run(); });
}

void ClipPictureFeed::run() {
    double find_ms = 0;
    // With a blurrer, the pictures whose places are not known yet.
    std::deque<ClipPicture> waiting;
    // Hands the oldest waiting pictures on with their places; false when stopped.
    const auto handOn = [&](std::vector<std::vector<QRect>> places) {
        for (std::vector<QRect>& picture_places : places) {
            if (waiting.empty())
                break;
            ClipPicture picture = std::move(waiting.front());
            waiting.pop_front();
            picture.blur_places = std::move(picture_places);
            if (!m_queue.push(std::move(picture)))
                return false;
        }
        return true;
    };
    for (std::int64_t i = 0; i < m_frame_count; ++i) {
        // Pictures that wait for their places are not pushed for a while: a stop is seen here.
        if (m_queue.isClosed())
            return;
        ClipPicture picture;
        QString error;
        const bool ok = m_source->next(picture, &error);
        std::vector<std::vector<QRect>> places;
        if (ok && m_blurrer) {
            const ClipStageTimer timer;
            // The QImage wraps the Y plane's memory without copying it, so it is valid only while
            // picture.yuv lives. An RGB picture has no yuv, and an empty QImage is passed instead.
            const AVFrame* yuv = picture.yuv.get();
            // The luma plane is the grey picture the detectors look at; only read.
            places = m_blurrer->placesAhead(yuv ? QImage(yuv->data[0], yuv->width, yuv->height,
                                                         yuv->linesize[0], QImage::Format_Grayscale8)
                                                : QImage());
            find_ms += timer.elapsedMs();
        }
        {
            std::lock_guard lock(m_mutex);
            // The costs are copied after every picture, so costs() shows running totals during the
            // export. find_ms is kept by the feed, so it overwrites the source's own field.
            m_costs = m_source->costs();
            m_costs.find_ms = find_ms;
            if (!ok)
                m_error = error;
        }
        if (!ok) {
            // Closing makes the consumer's next() come back empty, and error() was set above,
            // before the close.
            m_queue.close();
            return;
        }
        if (!m_blurrer) {
            if (!m_queue.push(std::move(picture)))
                return; // stopped
            continue;
        }
        // The picture is queued before handOn, so the places placesAhead just returned can be
        // matched to it or to older pictures.
        waiting.push_back(std::move(picture));
        if (!handOn(std::move(places)))
            return;
    }
    // Once the loop ends, finishPlaces returns the places still owed to waiting pictures. Without
    // this call, the last few pictures would never be pushed.
    if (m_blurrer && !handOn(m_blurrer->finishPlaces()))
        return;
    // Marks the end after all frame_count pictures; failures and stops use close() instead.
    m_queue.finish();
}

std::optional<ClipPicture> ClipPictureFeed::next() {
    return m_queue.pop();
}

void ClipPictureFeed::stop() {
    // Closing first makes the thread's next push fail or its loop check return, so the join does
    // not wait for the rest of the clip.
    m_queue.close();
    if (m_thread.joinable())
        m_thread.join();
}

QString ClipPictureFeed::error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

ClipPictureCosts ClipPictureFeed::costs() const {
    std::lock_guard lock(m_mutex);
    return m_costs;
}

} // namespace trevano
