#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <vector>

namespace trevano {

// Memory for converted pictures. A picture of a view is over a megabyte; allocating
// a fresh one for every frame makes the system map, zero and unmap that memory each
// time, which costs more than the conversion itself, so the memory is reused. It is
// handed out again only once no picture made from it is held any more (the view and
// the frame queue share pictures by reference), so a picture being painted is never
// overwritten. Rows are padded for libswscale, which may write past a row's end.
class PicturePool {
public:
    explicit PicturePool(std::size_t capacity)
        : capacity_(capacity)
    {
    }

    struct Picture {
        QImage image;            // shares its memory with the pool's reference
        uchar* pixels = nullptr; // where the caller writes the picture
    };

    // A picture of the given size whose pixels the caller may overwrite; a null image
    // when the memory cannot be had.
    Picture take(QSize size, QImage::Format format);

private:
    struct Storage {
        QImage image; // wider and one row taller than the pictures shown from it
        QSize size;
        QImage::Format format = QImage::Format_Invalid;
    };

    std::size_t capacity_;
    std::vector<Storage> storage_;
};

} // namespace trevano
