#include "core/library/AtomicFile.h"

#include "core/library/TrackFileError.h"

#include <QSaveFile>

namespace trevano {

void AtomicFile::write(const QString& path, const QByteArray& contents) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TrackFileError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(contents) != contents.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw TrackFileError(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    }
    if (!file.commit())
        throw TrackFileError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace trevano
