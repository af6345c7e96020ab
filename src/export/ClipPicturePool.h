#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace trevano {

// Format_RGB32 pictures of one size whose memory is used again: an export makes a few
// megabytes of pictures 30 times a second, and fresh allocations that large cost a page
// fault per 4 KiB every time. A picture's memory comes back when the last copy of the
// QImage goes, on whatever thread that is; the pool may go before its pictures do.
// Rows start on 64-byte boundaries, as swscale's fast paths want.
class ClipPicturePool {
public:
    explicit ClipPicturePool(const QSize& size, std::size_t kept = 8);
    ~ClipPicturePool();
    ClipPicturePool(const ClipPicturePool&) = delete;
    ClipPicturePool& operator=(const ClipPicturePool&) = delete;

    // A picture nobody else holds; its contents are left over from an earlier use.
    QImage take();
    QSize size() const { return m_size; }

private:
    struct Shelf;
    static void giveBack(void* info);

    QSize m_size;
    int m_bytes_per_line = 0;
    std::shared_ptr<Shelf> m_shelf;
};

} // namespace trevano
