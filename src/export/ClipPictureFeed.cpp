#include "export/ClipPictureFeed.h"

#include "export/ClipStageTimer.h"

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
    m_thread = std::thread([this] { run(); });
}

void ClipPictureFeed::run() {
    double find_ms = 0;
    for (std::int64_t i = 0; i < m_frame_count; ++i) {
        ClipPicture picture;
        QString error;
        const bool ok = m_source->next(picture, &error);
        if (ok && m_blurrer) {
            const ClipStageTimer timer;
            const AVFrame* yuv = picture.yuv.get();
            // The luma plane is the grey picture the detectors look at; only read.
            picture.blur_places =
                m_blurrer->findPlaces(yuv ? QImage(yuv->data[0], yuv->width, yuv->height, yuv->linesize[0],
                                                   QImage::Format_Grayscale8)
                                          : QImage());
            find_ms += timer.elapsedMs();
        }
        {
            std::lock_guard lock(m_mutex);
            m_costs = m_source->costs();
            m_costs.find_ms = find_ms;
            if (!ok)
                m_error = error;
        }
        if (!ok) {
            m_queue.close();
            return;
        }
        if (!m_queue.push(std::move(picture)))
            return; // stopped
    }
    m_queue.finish();
}

std::optional<ClipPicture> ClipPictureFeed::next() {
    return m_queue.pop();
}

void ClipPictureFeed::stop() {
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
