#include "core/sensor/MemoryByteSource.h"

#include <algorithm>
#include <cstring>

namespace trevano {

std::size_t MemoryByteSource::readAt(std::uint64_t offset, void* buffer, std::size_t length) {
    if (offset >= m_bytes.size() || length == 0)
        return 0;
    const std::size_t at = static_cast<std::size_t>(offset);
    length = std::min(length, m_bytes.size() - at);
    std::memcpy(buffer, m_bytes.data() + at, length);
    m_bytes_read += length;
    return length;
}

} // namespace trevano
