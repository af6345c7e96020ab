/*
 * Opens a path as a QFile only after the opened descriptor itself proves to be a regular file, and
 * gives the reason in words when it is not. On Unix the path is opened non-blocking, checked with
 * fstat, switched back to blocking mode and handed to the QFile, which then owns and closes the
 * descriptor. On other systems the path is checked with QFileInfo and then opened with
 * ExistingOnly.
 */
#include "core/settings/RegularFile.h"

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
    return open(file, path, QIODevice::ReadOnly, reason);
}

bool RegularFile::openForUpdate(QFile& file, const QString& path, QString& reason) {
    return open(file, path, QIODevice::ReadWrite, reason);
}

bool RegularFile::open(QFile& file, const QString& path, QIODevice::OpenMode mode, QString& reason) {
#ifdef Q_OS_UNIX
    // O_NONBLOCK makes the open of a FIFO return at once instead of waiting for a writer.
    const int access = mode.testFlag(QIODevice::WriteOnly) ? O_RDWR : O_RDONLY;
    const int fd = ::open(QFile::encodeName(path).constData(), access | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = AtomicFile::reasonFor(errno);
        return false;
    }
    struct stat status {};
    // If fstat itself fails, the mode stays zeroed, so the reason given is the not-regular one.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason =
            S_ISDIR(status.st_mode) ? QStringLiteral("it is a folder, not a regular file") : notRegular();
        ::close(fd);
        return false;
    }
    // Blocking mode is restored so that later reads through the QFile wait for data as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
#else
    if (!QFileInfo(path).isFile()) {
        reason = QFileInfo::exists(path) ? notRegular() : QStringLiteral("the file does not exist");
        return false;
    }
    file.setFileName(path);
    if (!file.open(mode | QIODevice::ExistingOnly)) {
        reason = file.errorString();
        return false;
    }
    return true;
#endif
}

} // namespace trevano
