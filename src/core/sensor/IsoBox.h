#pragma once

#include <cstdint>

namespace trevano {

class ByteSource;

// One box of an ISO base media (MP4) file: where its payload lies. Boxes are read by their
// headers only; sizes are checked against the enclosing box so a bad size can neither
// point outside its parent nor make a walk go backwards.
struct IsoBox {
    std::uint32_t type = 0;
    std::uint64_t offset = 0;         // of the header
    std::uint64_t payload_offset = 0; // after the header
    std::uint64_t end = 0;            // one past the last byte, within the parent

    std::uint64_t payloadSize() const { return end - payload_offset; }

    static constexpr std::uint32_t fourcc(const char (&t)[5]) {
        return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
               (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
    }
};

// Walks the children of one box (or of the file) in order.
class IsoBoxIterator {
public:
    // Children of the range [begin, end) of file.
    IsoBoxIterator(ByteSource& file, std::uint64_t begin, std::uint64_t end);

    // The next child, or false at the end of the range or at the first malformed header.
    // A size that reaches past the range is cut at its end (truncated files).
    bool next(IsoBox& box);

    // Real files have a handful of boxes per level; a range packed with empty boxes is
    // hostile and is not walked further than this.
    static constexpr int kMaxChildren = 65536;

private:
    int m_children = 0;
    ByteSource& m_file;
    std::uint64_t m_position;
    std::uint64_t m_end;
};

// Finds the first child of the given type in [begin, end).
bool findChildBox(ByteSource& file, std::uint64_t begin, std::uint64_t end, std::uint32_t type,
                  IsoBox& found);

} // namespace trevano
