#include "engine/PicturePool.h"

#include <algorithm>
#include <utility>

namespace trevano {

PicturePool::Picture PicturePool::take(QSize size, QImage::Format format)
{
    // Pictures of an earlier view size are of no further use.
    std::erase_if(pictures_, [&](const QImage& picture) {
        return (picture.size() != size || picture.format() != format) && picture.isDetached();
    });
    const auto free_picture = std::find_if(pictures_.begin(), pictures_.end(), [&](const QImage& picture) {
        return picture.isDetached() && picture.size() == size && picture.format() == format;
    });
    if (free_picture != pictures_.end()) {
        // Asked while the pool holds the only reference, so bits() does not copy.
        uchar* pixels = free_picture->bits();
        return Picture{*free_picture, pixels};
    }
    QImage picture(size, format);
    if (picture.isNull())
        return {};
    uchar* pixels = picture.bits();
    if (pictures_.size() < capacity_)
        pictures_.push_back(picture);
    return Picture{std::move(picture), pixels};
}

} // namespace trevano
