#include "engine/PicturePool.h"

#include <algorithm>
#include <utility>

namespace trevano {

namespace {
// libswscale's vector code writes whole blocks of pixels and may run up to a block
// past the end of a row whose width is not a multiple of the block. Each row gets
// room for a block beyond its end, and a spare row follows the last one, so those
// writes land in memory of the picture.
constexpr qsizetype kRowAlignmentBytes = 64;
constexpr qsizetype kRowSlackBytes = 64;

int paddedWidth(QSize size, QImage::Format format)
{
    const qsizetype bytes_per_pixel = QImage::toPixelFormat(format).bitsPerPixel() / 8;
    const qsizetype row_bytes = size.width() * bytes_per_pixel + kRowSlackBytes;
    const qsizetype aligned = (row_bytes + kRowAlignmentBytes - 1) / kRowAlignmentBytes * kRowAlignmentBytes;
    return static_cast<int>(aligned / bytes_per_pixel);
}

void releaseStorage(void* storage)
{
    delete static_cast<QImage*>(storage);
}
} // namespace

PicturePool::Picture PicturePool::take(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    // Storage of an earlier view size is of no further use.
    std::erase_if(storage_, [&](const Storage& storage) {
        return (storage.size != size || storage.format != format) && storage.image.isDetached();
    });
    auto free_storage = std::find_if(storage_.begin(), storage_.end(), [&](const Storage& storage) {
        return storage.size == size && storage.format == format && storage.image.isDetached();
    });
    Storage fresh;
    Storage* storage = nullptr;
    if (free_storage != storage_.end()) {
        storage = &*free_storage;
    } else {
        fresh = Storage{QImage(paddedWidth(size, format), size.height() + 1, format), size, format};
        if (fresh.image.isNull())
            return {};
        if (storage_.size() < capacity_) {
            storage_.push_back(std::move(fresh));
            storage = &storage_.back();
        } else {
            storage = &fresh;
        }
    }
    // Asked while only the pool holds the storage, so bits() does not copy it.
    uchar* pixels = storage->image.bits();
    // The picture shows the storage at the asked size; it keeps the storage alive
    // (and out of the pool's reach) until its last copy is gone.
    QImage picture(pixels, size.width(), size.height(), storage->image.bytesPerLine(), format, releaseStorage,
                   new QImage(storage->image));
    if (picture.isNull())
        return {};
    return Picture{std::move(picture), pixels};
}

} // namespace trevano
