#include "gui/common/SkinLibrary.h"

#include "gui/common/UserDialogs.h"
#include "render/pictures/RawPictureFile.h"

#include <QFile>
#include <QLabel>
#include <QResource>

namespace trevano {

namespace {
// Bundle entries live under this root. The program's bundle holds each picture's pixels
// (drawn from its SVG when the program is built); a bundle made by hand may hold PNG or
// SVG of the same base name.
constexpr const char* kResourceRoot = ":/skin/";
const char* const kPictureSuffixes[] = {".pix", ".png", ".svg"};

QPixmap loadPicture(const QString& path) {
    if (!path.endsWith(QLatin1String(".pix")))
        return QPixmap(path);
    // Stored uncompressed, as the build stores them, this refers to the bundle's memory.
    const QByteArray bytes = QResource(path).uncompressedData();
    return QPixmap::fromImage(RawPictureFile::decode(bytes.constData(), bytes.size()));
}
} // namespace

SkinLibrary::SkinLibrary(QString bundle_path, UserDialogs& dialogs)
    : bundle_path_(std::move(bundle_path))
    , dialogs_(dialogs) {}

SkinLibrary::~SkinLibrary() {
    unload();
}

bool SkinLibrary::load() {
    if (loaded_)
        return true;
    loaded_ = QFile::exists(bundle_path_) && QResource::registerResource(bundle_path_);
    return loaded_;
}

void SkinLibrary::unload() {
    if (loaded_)
        QResource::unregisterResource(bundle_path_);
    loaded_ = false;
}

QString SkinLibrary::resourcePath(const QString& name) {
    for (const char* suffix : kPictureSuffixes) {
        const QString path = QLatin1String(kResourceRoot) + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return path;
    }
    return {};
}

bool SkinLibrary::contains(const QString& name) const {
    return loaded_ && !resourcePath(name).isEmpty();
}

QPixmap SkinLibrary::bitmap(const QString& name) const {
    QPixmap picture;
    if (loaded_) {
        const QString path = resourcePath(name);
        if (!path.isEmpty())
            picture = loadPicture(path);
    }
    if (picture.isNull())
        dialogs_.showMessage(nullptr, MessageKind::Error, QStringLiteral("Resource %1 not found").arg(name));
    return picture;
}

bool SkinLibrary::loadBitmap(QLabel* control, const QString& name) const {
    const QPixmap picture = bitmap(name);
    if (picture.isNull())
        return false;
    control->setPixmap(picture);
    return true;
}

QPixmap SkinLibrary::image(const QString& name) const {
    QPixmap picture;
    if (loaded_) {
        const QString path = resourcePath(name);
        if (!path.isEmpty())
            picture = loadPicture(path);
    }
    return picture;
}

} // namespace trevano
