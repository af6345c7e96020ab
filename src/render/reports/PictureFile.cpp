#include "render/reports/PictureFile.h"

#include "core/library/AtomicFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace trevano {

QString PictureFile::save(const QImage& picture, const QString& path, const char* format, int quality) {
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(picture))
        return writer.errorString();
    encoded.close();
    const AtomicFile::Result saved = AtomicFile::save(path, encoded.data());
    if (!saved.saved())
        return saved.reason;
    return QString();
}

} // namespace trevano
