#pragma once

// A map tile's PNG bytes, one colour all over, as tile servers and MBTiles files hold them.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace trevano::test {

inline QByteArray pngTileBytes(const QColor& colour) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace trevano::test
