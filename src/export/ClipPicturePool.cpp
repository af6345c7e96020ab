/*
 * Hands out Format_RGB32 QImages built over raw 64-byte-aligned buffers. Each image carries
 * giveBack as its cleanup function and a heap-allocated Loan that holds a shared_ptr to the Shelf.
 * A returned buffer therefore lands on the shelf even after the pool itself is destroyed. The
 * shelf keeps at most kept buffers and frees any extras.
 */
#include "export/ClipPicturePool.h"

#include <cstdlib>

namespace trevano {

namespace {
constexpr std::size_t kRowAlignment = 64;
}

// The free buffers, shared with every picture out so one can come back after the pool
// itself is gone.
struct ClipPicturePool::Shelf {
    std::mutex mutex;
    std::vector<unsigned char*> free;
    std::size_t kept = 8;

    ~Shelf() {
        for (unsigned char* buffer : free)
            std::free(buffer);
    }
};

namespace {
struct Loan {
    std::shared_ptr<void> shelf; // keeps the shelf alive while the picture is out
    unsigned char* buffer = nullptr;
};
} // namespace

ClipPicturePool::ClipPicturePool(const QSize& size, std::size_t kept)
    : m_size(size)
    , m_bytes_per_line(int((std::size_t(std::max(1, size.width())) * 4 + kRowAlignment - 1) / kRowAlignment *
                           kRowAlignment))
    , m_shelf(std::make_shared<Shelf>()) {
    m_shelf->kept = kept;
}

ClipPicturePool::~ClipPicturePool() = default;

void ClipPicturePool::giveBack(void* info) {
    auto* loan = static_cast<Loan*>(info);
    // The Loan's reference is dropped at delete loan, so if the pool is gone, the last picture
    // returned destroys the shelf.
    auto shelf = std::static_pointer_cast<Shelf>(loan->shelf);
    {
        std::lock_guard lock(shelf->mutex);
        // When the shelf is full, the buffer stays in the loan and is freed below. std::free on
        // the nulled pointer of a shelved buffer does nothing.
        if (shelf->free.size() < shelf->kept) {
            shelf->free.push_back(loan->buffer);
            loan->buffer = nullptr;
        }
    }
    std::free(loan->buffer);
    delete loan;
}

QImage ClipPicturePool::take() {
    unsigned char* buffer = nullptr;
    {
        std::lock_guard lock(m_shelf->mutex);
        if (!m_shelf->free.empty()) {
            buffer = m_shelf->free.back();
            m_shelf->free.pop_back();
        }
    }
    // bytes is a multiple of kRowAlignment because m_bytes_per_line is, as std::aligned_alloc
    // requires.
    const std::size_t bytes = std::size_t(m_bytes_per_line) * std::size_t(std::max(1, m_size.height()));
    if (!buffer)
        buffer = static_cast<unsigned char*>(std::aligned_alloc(kRowAlignment, bytes));
    // On allocation failure the caller gets a null QImage; convertCurrent checks for it with
    // isNull.
    if (!buffer)
        return {};
    // The Loan belongs to the QImage from here on; giveBack deletes it when the last copy of the
    // image goes.
    auto* loan = new Loan{m_shelf, buffer};
    return QImage(buffer, m_size.width(), m_size.height(), m_bytes_per_line, QImage::Format_RGB32, &giveBack,
                  loan);
}

} // namespace trevano
