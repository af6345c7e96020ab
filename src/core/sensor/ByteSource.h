#pragma once

#include <cstddef>
#include <cstdint>

namespace trevano {

// Bytes read by offset: a recording on disk (PositionedFile) or already in memory
// (MemoryByteSource). The box walk and the sensor-track reader read only through this, so
// the same code runs on files and on buffers. Reads past the end return what exists, and
// every implementation counts the bytes it hands out so callers can check that a read
// stays proportional to its input.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    virtual std::uint64_t size() const = 0;
    // Reads up to length bytes at offset into buffer; returns how many were read.
    virtual std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t length) = 0;
    virtual std::uint64_t bytesRead() const = 0;

protected:
    ByteSource() = default;
    ByteSource(const ByteSource&) = default;
    ByteSource& operator=(const ByteSource&) = default;
};

} // namespace trevano
