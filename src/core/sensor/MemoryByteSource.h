#pragma once

#include "core/sensor/ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace trevano {

// A byte source over bytes already in memory (a fuzz input, a buffer a test built). The
// bytes are not copied: they must outlive the source.
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes) {}

    std::uint64_t size() const override { return m_bytes.size(); }
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t length) override;
    std::uint64_t bytesRead() const override { return m_bytes_read; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::uint64_t m_bytes_read = 0;
};

} // namespace trevano
