#include "core/sensor/PositionedFile.h"

#include <QFileInfo>

#include <algorithm>

namespace trevano {

bool PositionedFile::open(const QString& path) {
    // Only regular files: opening a pipe or a device could block or never end.
    if (!QFileInfo(path).isFile())
        return false;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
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
