#include "core/telemetry/SideCarFile.h"

#include "core/common/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace trevano {

QString SideCarFile::find(const QString& recording_path, const QStringList& extensions) {
    if (recording_path.isEmpty())
        return {};
    const QFileInfo recording(recording_path);
    const QString stem = recording.dir().filePath(recording.completeBaseName());
    for (const QString& extension : extensions) {
        // Cameras write FAT file systems in upper case, people and apps mostly in lower case;
        // listing the folder for other spellings would cost a walk of every recording beside.
        QStringList spellings{extension.toLower(), extension.toUpper()};
        if (!extension.isEmpty())
            spellings << extension.left(1).toUpper() + extension.mid(1).toLower();
        spellings.removeDuplicates();
        for (const QString& spelling : spellings) {
            const QString candidate = stem + QLatin1Char('.') + spelling;
            // exists() looks at the entry without opening it, so a FIFO cannot block here.
            if (candidate != recording_path && QFileInfo::exists(candidate))
                return candidate;
        }
    }
    return {};
}

std::optional<QByteArray> SideCarFile::read(const QString& path, qint64 max_bytes) {
    QFile file;
    QString reason;
    if (!RegularFile::openForReading(file, path, reason))
        return std::nullopt;
    if (file.size() > kMaxBytes)
        return std::nullopt;
    QByteArray bytes = file.read(std::min(max_bytes, kMaxBytes));
    if (bytes.isNull() && file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> SideCarFile::readBeside(const QString& recording_path,
                                                  const QStringList& extensions, qint64 max_bytes) {
    const QString path = find(recording_path, extensions);
    return path.isEmpty() ? std::nullopt : read(path, max_bytes);
}

} // namespace trevano
