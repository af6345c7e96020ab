/*
 * Appends big-endian integers and raw bytes to one buffer. beginBox pushes the box's start offset
 * and writes a placeholder size, and endBox pops that offset and patches the size to cover
 * everything written since. Boxes therefore nest, provided each beginBox is matched by an endBox
 * in reverse order.
 */
#include "core/recording/Mp4BoxWriter.h"

#include <cstring>

namespace trevano {

void Mp4BoxWriter::u8(std::uint8_t value) {
    m_bytes.append(static_cast<char>(value));
}

void Mp4BoxWriter::u16(std::uint16_t value) {
    u8(static_cast<std::uint8_t>(value >> 8));
    u8(static_cast<std::uint8_t>(value));
}

// Writes the high byte, then the low 16 bits: 0x0A0B0C becomes 0A 0B 0C.
void Mp4BoxWriter::u24(std::uint32_t value) {
    u8(static_cast<std::uint8_t>(value >> 16));
    u16(static_cast<std::uint16_t>(value));
}

void Mp4BoxWriter::u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value >> 16));
    u16(static_cast<std::uint16_t>(value));
}

void Mp4BoxWriter::u64(std::uint64_t value) {
    u32(static_cast<std::uint32_t>(value >> 32));
    u32(static_cast<std::uint32_t>(value));
}

void Mp4BoxWriter::fourcc(const char* type) {
    // Always copies exactly four bytes from type.
    m_bytes.append(type, 4);
}

void Mp4BoxWriter::bytes(const QByteArray& data) {
    m_bytes.append(data);
}

void Mp4BoxWriter::zeros(int count) {
    m_bytes.append(count, '\0');
}

void Mp4BoxWriter::beginBox(const char* type) {
    m_open_boxes.push_back(m_bytes.size());
    u32(0); // patched by endBox
    fourcc(type);
}

// A full box's header is followed by one version byte and 24 bits of flags.
void Mp4BoxWriter::beginFullBox(const char* type, std::uint8_t version, std::uint32_t flags) {
    beginBox(type);
    u8(version);
    u24(flags);
}

void Mp4BoxWriter::endBox() {
    const qsizetype start = m_open_boxes.back();
    m_open_boxes.pop_back();
    // The size includes the 8-byte header, so an empty box measures 8.
    const auto size = static_cast<std::uint32_t>(m_bytes.size() - start);
    char* p = m_bytes.data() + start;
    p[0] = static_cast<char>(size >> 24);
    p[1] = static_cast<char>(size >> 16);
    p[2] = static_cast<char>(size >> 8);
    p[3] = static_cast<char>(size);
}

} // namespace trevano
