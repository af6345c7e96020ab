#include "core/library/AtomicFile.h"

#include "core/library/TrackFileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace trevano {

namespace {

std::atomic<int> injected_error{0};
std::atomic<qint64> injected_after_bytes{0};

AtomicFile::Result failed(AtomicFile::Outcome outcome, const QString& reason) {
    return {outcome, reason};
}

// A link is followed, so that the file it points to is replaced and the link stays.
QString resolvedTarget(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            return target;
    }
    return path;
}

#ifdef Q_OS_UNIX

// Writes everything or reports why not; a short write is retried, as the system may
// stop at any byte count.
int writeAll(int fd, const QByteArray& contents) {
    const char* data = contents.constData();
    qint64 remaining = contents.size();
    qint64 written_total = 0;
    const int injected = injected_error.load();
    while (remaining > 0) {
        qint64 chunk = remaining;
        if (injected != 0) {
            const qint64 allowed = injected_after_bytes.load() - written_total;
            if (allowed <= 0)
                return injected;
            chunk = std::min(chunk, allowed);
        }
        const ssize_t n = ::write(fd, data, size_t(chunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        remaining -= n;
        written_total += n;
    }
    return 0;
}

AtomicFile::Result savePosix(const QString& path, const QByteArray& contents) {
    const QFileInfo target(path);
    const QByteArray native_path = QFile::encodeName(target.absoluteFilePath());
    struct stat previous {};
    const bool existed = ::stat(native_path.constData(), &previous) == 0;
    if (!existed && errno != ENOENT)
        return failed(AtomicFile::Outcome::Failed, AtomicFile::reasonFor(errno));
    if (existed && !S_ISREG(previous.st_mode))
        return failed(AtomicFile::Outcome::Failed, QStringLiteral("it is not a regular file"));
    if (existed && ::access(native_path.constData(), W_OK) != 0)
        return failed(AtomicFile::Outcome::Failed, AtomicFile::reasonFor(errno));

    // The temporary name starts with a dot, beside the target: the rename stays on one
    // file system. A new file gets the usual 0666 less the user's umask.
    const QString stem = target.absoluteDir().filePath(QStringLiteral(".%1.").arg(target.fileName()));
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(
            stem +
            QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16).rightJustified(6, '0'));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failed(AtomicFile::Outcome::NoTemporaryFile, AtomicFile::reasonFor(errno));

    const auto abandon = [&](int error_number) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return failed(AtomicFile::Outcome::Failed, AtomicFile::reasonFor(error_number));
    };

    if (const int error_number = writeAll(fd, contents); error_number != 0)
        return abandon(error_number);
    if (existed) {
        // Only root (or the owner, for a group it belongs to) may give a file away;
        // anyone else's save leaves the file theirs, as writing a new file would. The
        // owner goes first: a change of owner clears the set-user and set-group bits.
        if (previous.st_uid != ::geteuid() || previous.st_gid != ::getegid()) {
            if (::fchown(fd, previous.st_uid, previous.st_gid) != 0 && errno != EPERM)
                return abandon(errno);
        }
        if (::fchmod(fd, previous.st_mode & 07777) != 0)
            return abandon(errno);
    }
    // A full disk may only show when the data reaches it (network and delayed-allocation
    // file systems): the flush and the close are checked as every write is.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return abandon(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR)
        return abandon(errno);
    if (::rename(temporary.constData(), native_path.constData()) != 0)
        return abandon(errno);
    // The new name itself is on the disk once the folder is flushed; a folder that
    // cannot be flushed still has the complete file under the new name.
    const int folder = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {AtomicFile::Outcome::Saved, QString()};
}

#else

AtomicFile::Result saveWithQSaveFile(const QString& path, const QByteArray& contents) {
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
        return failed(AtomicFile::Outcome::Failed, QStringLiteral("it is not a regular file"));
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return failed(AtomicFile::Outcome::NoTemporaryFile, file.errorString());
    const int injected = injected_error.load();
    const QByteArray written = injected ? contents.left(injected_after_bytes.load()) : contents;
    // QSaveFile buffers: a write "succeeds" into memory, and an error from the flush
    // inside commit() is not reported by commit() itself. Flush first and check.
    const bool ok = file.write(written) == written.size() && file.flush();
    if (!ok || injected) {
        const QString reason = injected ? AtomicFile::reasonFor(injected) : file.errorString();
        file.cancelWriting();
        return failed(AtomicFile::Outcome::Failed, reason);
    }
    if (!file.commit())
        return failed(AtomicFile::Outcome::Failed, file.errorString());
    return {AtomicFile::Outcome::Saved, QString()};
}

#endif

} // namespace

AtomicFile::Result AtomicFile::save(const QString& path, const QByteArray& contents) {
    const QString target = resolvedTarget(path);
#ifdef Q_OS_UNIX
    return savePosix(target, contents);
#else
    return saveWithQSaveFile(target, contents);
#endif
}

void AtomicFile::write(const QString& path, const QByteArray& contents) {
    const Result result = save(path, contents);
    if (!result.saved())
        throw TrackFileError(
            QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), result.reason));
}

QString AtomicFile::reasonFor(int error_number) {
    if (error_number == ENOSPC)
        return QStringLiteral("the disk is full");
    return QString::fromLocal8Bit(std::strerror(error_number));
}

void AtomicFile::failWritesForTesting(int error_number, qint64 after_bytes) {
    injected_after_bytes.store(after_bytes);
    injected_error.store(error_number);
}

} // namespace trevano
