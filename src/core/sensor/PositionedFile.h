#pragma once

#include "core/sensor/ByteSource.h"

#include <QFile>
#include <QString>

#include <cstdint>

namespace trevano {

// A recording on disk read by offset, unbuffered, counting the bytes it reads. Reads past
// the end return what exists. Only regular files are opened: a pipe, a device or a socket
// could block a read or never end.
class PositionedFile final : public ByteSource {
public:
    // False when the file cannot be read; openError() then says why.
    bool open(const QString& path);
    // Why the last open() failed, in words that complete "cannot read FILE: ...":
    // "no such file", "not a regular file" (a pipe, device or socket), "a folder, not a
    // regular file", or the system's reason. Empty after a successful open.
    const QString& openError() const { return m_open_error; }

    std::uint64_t size() const override { return m_size; }
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t length) override;
    std::uint64_t bytesRead() const override { return m_bytes_read; }

    static inline const QString kNoSuchFile = QStringLiteral("no such file");
    static inline const QString kNotRegularFile = QStringLiteral("not a regular file");
    static inline const QString kFolder = QStringLiteral("a folder, not a regular file");

private:
    QFile m_file;
    QString m_open_error;
    std::uint64_t m_size = 0;
    std::uint64_t m_bytes_read = 0;
};

} // namespace trevano
