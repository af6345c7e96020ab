#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace trevano {

// Builds ISO base media boxes in memory, big-endian, with nested boxes whose sizes are
// patched when they are closed. Used by the recording writer for ftyp/moov.
class Mp4BoxWriter {
public:
    void u8(std::uint8_t value);
    void u16(std::uint16_t value);
    void u24(std::uint32_t value);
    void u32(std::uint32_t value);
    void u64(std::uint64_t value);
    void fourcc(const char* type);
    void bytes(const QByteArray& data);
    void zeros(int count);

    void beginBox(const char* type);
    void beginFullBox(const char* type, std::uint8_t version, std::uint32_t flags);
    void endBox();

    const QByteArray& data() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_open_boxes;
};

} // namespace trevano
