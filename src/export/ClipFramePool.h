#pragma once

#include "core/common/FfmpegHandles.h"

#include <QSize>

namespace trevano {

// YUV 4:2:0 frames of one size whose memory is used again (FFmpeg's buffer pool): a clip
// makes several megabytes of frames 30 times a second, and a fresh allocation that large
// costs a page fault per 4 KiB each time. A frame's memory comes back when its last
// reference goes, on any thread; the pool lives on until then.
class ClipFramePool {
public:
    explicit ClipFramePool(const QSize& size);
    ~ClipFramePool();
    ClipFramePool(const ClipFramePool&) = delete;
    ClipFramePool& operator=(const ClipFramePool&) = delete;

    // A writable frame; its contents are left over from an earlier use. Null when out of memory.
    FramePtr take();
    QSize size() const { return m_size; }

private:
    QSize m_size;
    int m_linesizes[4] = {};
    std::size_t m_plane_offsets[3] = {};
    int m_buffer_bytes = 0;
    AVBufferPool* m_pool = nullptr;
};

} // namespace trevano
