#include "core/sensor/IsoBox.h"

#include "core/common/ByteOrder.h"
#include "core/sensor/ByteSource.h"

namespace trevano {

IsoBoxIterator::IsoBoxIterator(ByteSource& file, std::uint64_t begin, std::uint64_t end)
    : m_file(file)
    , m_position(begin)
    , m_end(end < file.size() ? end : file.size()) {}

bool IsoBoxIterator::next(IsoBox& box) {
    if (m_position >= m_end || m_end - m_position < 8 || m_children >= kMaxChildren)
        return false;
    ++m_children;
    std::uint8_t header[16];
    if (m_file.readAt(m_position, header, 8) != 8)
        return false;
    std::uint64_t size = be32(header);
    std::uint64_t header_size = 8;
    if (size == 1) { // 64-bit size follows the type
        if (m_end - m_position < 16 || m_file.readAt(m_position + 8, header + 8, 8) != 8)
            return false;
        size = be64(header + 8);
        header_size = 16;
    } else if (size == 0) { // extends to the end of the enclosing box
        size = m_end - m_position;
    }
    if (size < header_size)
        return false;
    box.type = be32(header + 4);
    box.offset = m_position;
    box.payload_offset = m_position + header_size;
    box.end = size > m_end - m_position ? m_end : m_position + size;
    m_position = box.end;
    return true;
}

bool findChildBox(ByteSource& file, std::uint64_t begin, std::uint64_t end, std::uint32_t type,
                  IsoBox& found) {
    IsoBoxIterator children(file, begin, end);
    IsoBox box;
    while (children.next(box)) {
        if (box.type == type) {
            found = box;
            return true;
        }
    }
    return false;
}

} // namespace trevano
