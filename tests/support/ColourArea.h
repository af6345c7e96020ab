#pragma once

// Where a colour lies in a picture: how tests find a picture drawn into a page or window
// and check its place and shape.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSizeF>

namespace trevano::test {

// The smallest rectangle holding every pixel of about that colour.
inline QRect colourArea(const QImage& image, const QColor& colour, int tolerance = 8) {
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel(image.pixel(x, y));
            if (qAbs(pixel.red() - colour.red()) < tolerance && qAbs(pixel.green() - colour.green()) < tolerance &&
                qAbs(pixel.blue() - colour.blue()) < tolerance)
                found |= QRect(x, y, 1, 1);
        }
    return found;
}

// Width over height.
inline double aspect(const QSizeF& size) {
    return size.width() / size.height();
}

} // namespace trevano::test
