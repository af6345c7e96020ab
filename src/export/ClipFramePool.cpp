#include "export/ClipFramePool.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
}

namespace trevano {

namespace {
// Rows start on 64-byte boundaries, as the scalers' and the encoder's fast paths want.
constexpr int kAlignment = 64;

int aligned(int bytes) {
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}
} // namespace

ClipFramePool::ClipFramePool(const QSize& size)
    : m_size(size) {
    const int width = std::max(2, size.width());
    const int height = std::max(2, size.height());
    m_linesizes[0] = aligned(width);
    m_linesizes[1] = aligned((width + 1) / 2);
    m_linesizes[2] = m_linesizes[1];
    const std::size_t luma = std::size_t(m_linesizes[0]) * std::size_t(height);
    const std::size_t chroma = std::size_t(m_linesizes[1]) * std::size_t((height + 1) / 2);
    m_plane_offsets[0] = 0;
    m_plane_offsets[1] = luma;
    m_plane_offsets[2] = luma + chroma;
    // Room past the end for SIMD reads that run over the last row.
    m_buffer_bytes = int(luma + 2 * chroma + kAlignment);
    m_pool = av_buffer_pool_init(std::size_t(m_buffer_bytes), av_buffer_alloc);
}

ClipFramePool::~ClipFramePool() {
    // Frames still out keep the pool's memory until they go.
    av_buffer_pool_uninit(&m_pool);
}

FramePtr ClipFramePool::take() {
    if (!m_pool)
        return nullptr;
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->buf[0] = av_buffer_pool_get(m_pool);
    if (!frame->buf[0])
        return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = m_size.width();
    frame->height = m_size.height();
    for (int plane = 0; plane < 3; ++plane) {
        frame->data[plane] = frame->buf[0]->data + m_plane_offsets[plane];
        frame->linesize[plane] = m_linesizes[plane];
    }
    return frame;
}

} // namespace trevano
