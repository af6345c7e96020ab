#pragma once

#include <QByteArray>
#include <QImage>

namespace trevano {

// A picture kept as its pixels: the skin's pictures, drawn from their SVG when the
// program is built, so the window shows them without drawing or decoding anything.
// Decoding a PNG of them costs more than drawing the SVG; copying the pixels, nothing.
//
// Layout: the 8 bytes "TRVPIX01", width and height as 32-bit little-endian numbers,
// then height rows of width premultiplied ARGB pixels, 32-bit little-endian each
// (QImage::Format_ARGB32_Premultiplied on a little-endian machine).
class RawPictureFile {
public:
    static constexpr int kHeaderBytes = 16;
    // Larger pictures are refused: nothing of the skin comes near.
    static constexpr int kLargestSide_px = 8192;

    // The file's bytes for a picture (converted to premultiplied ARGB first).
    static QByteArray encode(const QImage& picture);
    // The picture, copied out of bytes (which may be a resource's memory); a null
    // picture when they are not a whole picture of this layout.
    static QImage decode(const char* bytes, qint64 size);
};

} // namespace trevano
