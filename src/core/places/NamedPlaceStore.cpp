/*
 * Reads and writes the user's NamedPlaces as a JSON file at one path. load turns an unopenable,
 * oversized or malformed file into a "cannot read" sentence, and turns a missing file into an
 * empty list. save makes the folder and writes through AtomicFile. add, replace and remove each
 * load afresh, change the list in memory and save it. They return the first failure, so a file
 * that does not read is never overwritten.
 */
#include "core/places/NamedPlaceStore.h"

#include "core/common/DisplayName.h"
#include "core/common/RegularFile.h"
#include "core/library/AtomicFile.h"
#include "core/library/LibraryLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace trevano {

namespace {

// Paths in messages use the platform's separators, as the user would see and type them.
QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

NamedPlaceStore::NamedPlaceStore(QString path)
    : m_path(std::move(path)) {}

QString NamedPlaceStore::defaultPath() {
    // Beside the viewer's preferences, which QSettings keeps in a folder named after the
    // organisation, or the application when there is none; the command line runs under
    // another application name, so the viewer's is put in here.
    const QString organisation = QCoreApplication::organizationName();
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
        (organisation.isEmpty() ? QLatin1String(LibraryLocation::kApplicationName) : organisation);
    return QDir(folder).filePath(QLatin1String(kFileName));
}

NamedPlacesLoad NamedPlaceStore::load() const {
    NamedPlacesLoad result;
    const QFileInfo info(m_path);
    // A missing file gives an empty list and no error. A dangling symbolic link does not count as
    // missing: it goes on to the open, whose failure names the reason.
    if (!info.exists() && !info.isSymLink())
        return result;
    QFile file;
    QString reason;
    if (RegularFile::open(file, m_path, QIODevice::ReadOnly, reason) != RegularFile::Failure::None) {
        result.error = QStringLiteral("cannot read %1: %2").arg(shown(m_path), reason);
        return result;
    }
    // Reading one byte past the limit separates a file of exactly kLargestFileBytes, which is
    // accepted, from a larger one. It does this without reading all of a huge file.
    const QByteArray bytes = file.read(kLargestFileBytes + 1);
    if (bytes.size() > kLargestFileBytes) {
        result.error =
            QStringLiteral("cannot read %1: it is too large to be a list of places").arg(shown(m_path));
        return result;
    }
    // Checking the device error here keeps a failed read from being parsed as if its bytes were
    // the whole file.
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("cannot read %1: %2").arg(shown(m_path), file.errorString());
        return result;
    }
    QString error;
    std::optional<NamedPlaces> places = NamedPlaces::fromJson(bytes, &error);
    if (!places) {
        result.error = QStringLiteral("cannot read %1: %2").arg(shown(m_path), error);
        return result;
    }
    result.places = std::move(*places);
    return result;
}

QString NamedPlaceStore::save(const NamedPlaces& places) const {
    const QString folder = QFileInfo(m_path).absolutePath();
    // mkpath also succeeds when the folder already exists, so this refuses only a folder that
    // cannot be made.
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot save %1: the folder %2 cannot be made")
            .arg(shown(m_path), shown(folder));
    const AtomicFile::Result saved = AtomicFile::save(m_path, places.toJson());
    if (!saved.saved())
        return QStringLiteral("cannot save %1: %2").arg(shown(m_path), saved.reason);
    return {};
}

QString NamedPlaceStore::add(const NamedPlace& place) const {
    NamedPlacesLoad current = load();
    if (!current.ok())
        return current.error;
    if (const QString problem = current.places.add(place); !problem.isEmpty())
        return problem;
    return save(current.places);
}

QString NamedPlaceStore::replace(const QString& name, const NamedPlace& place) const {
    NamedPlacesLoad current = load();
    if (!current.ok())
        return current.error;
    if (const QString problem = current.places.replace(name, place); !problem.isEmpty())
        return problem;
    return save(current.places);
}

QString NamedPlaceStore::remove(const QString& name) const {
    NamedPlacesLoad current = load();
    if (!current.ok())
        return current.error;
    // NamedPlaces::remove only answers true or false, so the message is built here. It uses the
    // trimmed name flattened to one line, as NamedPlaces::replace does.
    if (!current.places.remove(name))
        return QStringLiteral("there is no place named \"%1\"").arg(DisplayName::singleLine(name.trimmed()));
    return save(current.places);
}

} // namespace trevano
