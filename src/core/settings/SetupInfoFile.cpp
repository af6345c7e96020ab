#include "core/settings/SetupInfoFile.h"

#include "core/library/AtomicFile.h"
#include "core/common/RegularFile.h"
#include "core/settings/SetupInfoCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace trevano {

namespace {

// Files up to this size are rewritten whole through a temporary copy; a larger file
// (surely not a configuration file, but the user may pick one) is written in place.
constexpr qint64 kLargestCopiedFile_bytes = 1 << 20;

constexpr qint64 kRecordSize_bytes = static_cast<qint64>(SetupInfoCodec::kRecordSize_bytes);

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

SetupInfoFile::SaveResult saveFailure(const QString& path, const QString& reason) {
    return {false, QStringLiteral("Cannot write the configuration file \"%1\": %2. Nothing was written.")
                       .arg(shown(path), reason)};
}

} // namespace

SetupInfoFile::LoadResult SetupInfoFile::load(const QString& path) {
    QFile file;
    if (QFileInfo(path).isDir())
        return {std::nullopt,
                QStringLiteral("\"%1\" is a folder, not a configuration file.").arg(shown(path))};
    // A FIFO or a device would block the open or the read: regular files only.
    QString reason;
    if (!RegularFile::openForReading(file, path, reason))
        return {std::nullopt,
                QStringLiteral("Cannot open the configuration file \"%1\": %2.").arg(shown(path), reason)};
    const QByteArray head = file.read(kRecordSize_bytes);
    file.close();
    if (head.size() < kRecordSize_bytes) {
        return {std::nullopt,
                QStringLiteral("The file \"%1\" is %2 bytes long, but a recorder configuration file "
                               "holds %3 bytes. Nothing was loaded.")
                    .arg(shown(path))
                    .arg(head.size())
                    .arg(kRecordSize_bytes)};
    }
    return {SetupInfoCodec::decodePrefix(head), QString()};
}

SetupInfoFile::SaveResult SetupInfoFile::save(const QString& path, const SetupInfo& info) {
    const QByteArray record = SetupInfoCodec::encodeToByteArray(info);
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return saveFailure(path, QStringLiteral("it is not a regular file"));
    if (target.exists() && !target.isWritable())
        return saveFailure(path, QStringLiteral("the file is read-only"));
    if (target.exists() && target.size() > kLargestCopiedFile_bytes)
        return saveInPlace(path, record);

    QByteArray contents = record;
    if (target.exists()) {
        QFile existing;
        QString reason;
        if (!RegularFile::openForReading(existing, path, reason)) {
            // Perhaps a file its user may write but not read: the record can still go
            // in place (which checks again that it is a regular file).
            return saveInPlace(path, record);
        }
        const QByteArray old = existing.readAll();
        if (existing.error() != QFileDevice::NoError)
            return saveFailure(path, existing.errorString());
        if (old.size() > kRecordSize_bytes)
            contents += old.mid(kRecordSize_bytes);
    }

    const AtomicFile::Result result = AtomicFile::save(path, contents);
    // No temporary file can be made beside the target (read-only folder): an existing,
    // writable file can still take the record in place.
    if (result.outcome == AtomicFile::Outcome::NoTemporaryFile && target.exists())
        return saveInPlace(path, record);
    if (!result.saved())
        return saveFailure(path, result.reason);
    return {true, QString()};
}

SetupInfoFile::SaveResult SetupInfoFile::saveInPlace(const QString& path, const QByteArray& record) {
    QFile file;
    // ReadWrite never truncates: the bytes after the record stay. A FIFO put in the
    // file's place would block the read below: regular files only.
    QString reason_not_opened;
    if (!RegularFile::openForUpdate(file, path, reason_not_opened))
        return saveFailure(path, reason_not_opened);
    const QByteArray previous = file.read(kRecordSize_bytes);
    bool written = file.seek(0) && file.write(record) == record.size() && file.flush();
    QString reason = file.errorString();
    if (written) {
        written = file.seek(0) && file.read(kRecordSize_bytes) == record;
        if (!written)
            reason = QStringLiteral("the record read back differs from the one written");
    }
    if (!written) {
        // Put the previous record back so that the file is never left half written.
        if (file.seek(0)) {
            if (previous.isEmpty())
                file.resize(0);
            else
                file.write(previous);
            file.flush();
        }
        return saveFailure(path, reason);
    }
    return {true, QString()};
}

} // namespace trevano
