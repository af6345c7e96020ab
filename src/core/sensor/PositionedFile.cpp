#include "core/sensor/PositionedFile.h"

#include "core/common/RegularFile.h"

#include <algorithm>

namespace trevano {

bool PositionedFile::open(const QString& path) {
    m_file.close();
    m_size = 0;
    m_open_error.clear();
    QString reason;
    switch (RegularFile::open(m_file, path, QIODevice::ReadOnly | QIODevice::Unbuffered, reason)) {
    case RegularFile::Failure::None:
        break;
    case RegularFile::Failure::Missing:
        m_open_error = kNoSuchFile;
        return false;
    case RegularFile::Failure::Folder:
        m_open_error = kFolder;
        return false;
    case RegularFile::Failure::NotRegular:
        m_open_error = kNotRegularFile;
        return false;
    case RegularFile::Failure::Other:
        m_open_error = reason;
        return false;
    }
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
