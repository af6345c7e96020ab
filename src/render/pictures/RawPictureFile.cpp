#include "render/pictures/RawPictureFile.h"

#include <QtEndian>

#include <cstring>

namespace trevano {

namespace {
constexpr char kMagic[8] = {'T', 'R', 'V', 'P', 'I', 'X', '0', '1'};
} // namespace

QByteArray RawPictureFile::encode(const QImage& picture) {
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull() || pixels.width() > kLargestSide_px || pixels.height() > kLargestSide_px)
        return {};
    QByteArray bytes(kHeaderBytes + qsizetype(pixels.width()) * pixels.height() * 4, Qt::Uninitialized);
    char* out = bytes.data();
    std::memcpy(out, kMagic, sizeof kMagic);
    qToLittleEndian<quint32>(quint32(pixels.width()), out + 8);
    qToLittleEndian<quint32>(quint32(pixels.height()), out + 12);
    out += kHeaderBytes;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x, out += 4)
            qToLittleEndian<quint32>(row[x], out);
    }
    return bytes;
}

QImage RawPictureFile::decode(const char* bytes, qint64 size) {
    if (!bytes || size < kHeaderBytes || std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
        return {};
    const quint32 width = qFromLittleEndian<quint32>(bytes + 8);
    const quint32 height = qFromLittleEndian<quint32>(bytes + 12);
    if (width == 0 || height == 0 || width > quint32(kLargestSide_px) || height > quint32(kLargestSide_px))
        return {};
    if (size != kHeaderBytes + qint64(width) * height * 4)
        return {};
    QImage picture(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return {};
    const char* in = bytes + kHeaderBytes;
    for (int y = 0; y < picture.height(); ++y, in += qsizetype(width) * 4) {
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            std::memcpy(picture.scanLine(y), in, std::size_t(width) * 4);
        } else {
            auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
            for (quint32 x = 0; x < width; ++x)
                row[x] = qFromLittleEndian<quint32>(in + 4 * x);
        }
    }
    return picture;
}

} // namespace trevano
