#pragma once

#include <QFile>
#include <QString>

#include <cstdint>

namespace trevano {

// A file read by offset, unbuffered, counting the bytes it reads. Reads past the end
// return what exists.
class PositionedFile {
public:
    bool open(const QString& path);
    std::uint64_t size() const { return m_size; }
    // Reads up to length bytes at offset into buffer; returns how many were read.
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t length);
    std::uint64_t bytesRead() const { return m_bytes_read; }

private:
    QFile m_file;
    std::uint64_t m_size = 0;
    std::uint64_t m_bytes_read = 0;
};

} // namespace trevano
