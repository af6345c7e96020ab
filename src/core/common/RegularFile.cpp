#include "core/common/RegularFile.h"

#include "core/library/AtomicFile.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace trevano {

namespace {

QString notRegular() {
    return QStringLiteral("it is not a regular file");
}

} // namespace

bool RegularFile::openForReading(QFile& file, const QString& path, QString& reason) {
    return open(file, path, QIODevice::ReadOnly, reason) == Failure::None;
}

bool RegularFile::openForUpdate(QFile& file, const QString& path, QString& reason) {
    return open(file, path, QIODevice::ReadWrite, reason) == Failure::None;
}

RegularFile::Failure RegularFile::open(QFile& file, const QString& path, QIODevice::OpenMode mode,
                                       QString& reason) {
#ifdef Q_OS_UNIX
    // O_NONBLOCK makes the open of a FIFO return at once instead of waiting for a writer.
    const int access = mode.testFlag(QIODevice::WriteOnly) ? O_RDWR : O_RDONLY;
    const int fd = ::open(QFile::encodeName(path).constData(), access | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int open_error = errno;
        reason = AtomicFile::reasonFor(open_error);
        return open_error == ENOENT || open_error == ENOTDIR ? Failure::Missing : Failure::Other;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        reason = folder ? QStringLiteral("it is a folder, not a regular file") : notRegular();
        ::close(fd);
        return folder ? Failure::Folder : Failure::NotRegular;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(fd);
        return Failure::Other;
    }
    return Failure::None;
#else
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (!info.exists()) {
            reason = QStringLiteral("the file does not exist");
            return Failure::Missing;
        }
        reason = info.isDir() ? QStringLiteral("it is a folder, not a regular file") : notRegular();
        return info.isDir() ? Failure::Folder : Failure::NotRegular;
    }
    file.setFileName(path);
    if (!file.open(mode | QIODevice::ExistingOnly)) {
        reason = file.errorString();
        return Failure::Other;
    }
    return Failure::None;
#endif
}

} // namespace trevano
