#pragma once

#include "core/telemetry/Mp4Movie.h"

#include <QString>

#include <optional>

namespace trevano {

class ByteSource;

// The file the telemetry readers look at: its bytes, read by offset, its path (for readers
// of side-car files beside it; empty for bytes in memory) and its box outline, read once
// and shared by every reader that asks.
class TelemetryFile {
public:
    TelemetryFile(ByteSource& bytes, QString path = {});

    ByteSource& bytes() { return m_bytes; }
    const QString& path() const { return m_path; }
    // The box outline; read on first use.
    const Mp4Movie& movie();

private:
    ByteSource& m_bytes;
    QString m_path;
    std::optional<Mp4Movie> m_movie;
};

} // namespace trevano
