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
            if (qAbs(pixel.red() - colour.red()) < tolerance &&
                qAbs(pixel.green() - colour.green()) < tolerance &&
                qAbs(pixel.blue() - colour.blue()) < tolerance)
                found |= QRect(x, y, 1, 1);
        }
    return found;
}

// The mean of the picture's grey levels, 0..255; -1 for no picture.
inline double meanGrey(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return -1;
    qint64 sum = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            sum += line[x];
    }
    return double(sum) / (qint64(grey.width()) * grey.height());
}

// Width over height.
inline double aspect(const QSizeF& size) {
    return size.width() / size.height();
}

} // namespace trevano::test
