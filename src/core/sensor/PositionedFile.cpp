#include "core/sensor/PositionedFile.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace trevano {

namespace {

QString kindError(const QFileInfo& info) {
    if (!info.exists())
        return PositionedFile::kNoSuchFile;
    if (info.isDir())
        return PositionedFile::kFolder;
    return PositionedFile::kNotRegularFile;
}

} // namespace

bool PositionedFile::open(const QString& path) {
    m_file.close();
    m_size = 0;
    m_open_error.clear();
    const QFileInfo info(path);
    if (!info.isFile()) {
        m_open_error = kindError(info);
        return false;
    }
#ifdef Q_OS_UNIX
    // The path could be swapped for a pipe after the check above: opening without blocking
    // and checking the opened file itself means a pipe can never hold the open or a read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_open_error = errno == ENOENT ? kNoSuchFile : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        m_open_error = S_ISDIR(status.st_mode) ? kFolder : kNotRegularFile;
        return false;
    }
    if (!m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        m_open_error = m_file.errorString();
        return false;
    }
#else
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_open_error = m_file.errorString();
        return false;
    }
#endif
    m_size = static_cast<std::uint64_t>(std::max<qint64>(0, m_file.size()));
    return true;
}

std::size_t PositionedFile::readAt(std::uint64_t offset, void* buffer, std::size_t length) {
    if (offset >= m_size || length == 0)
        return 0;
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, m_size - offset));
    if (!m_file.seek(static_cast<qint64>(offset)))
        return 0;
    const qint64 got = m_file.read(static_cast<char*>(buffer), static_cast<qint64>(length));
    if (got <= 0)
        return 0;
    m_bytes_read += static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
}

} // namespace trevano
