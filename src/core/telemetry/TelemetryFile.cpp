#include "core/telemetry/TelemetryFile.h"

namespace trevano {

TelemetryFile::TelemetryFile(ByteSource& bytes, QString path)
    : m_bytes(bytes)
    , m_path(std::move(path)) {}

const Mp4Movie& TelemetryFile::movie() {
    if (!m_movie)
        m_movie = Mp4Movie::read(m_bytes);
    return *m_movie;
}

} // namespace trevano
