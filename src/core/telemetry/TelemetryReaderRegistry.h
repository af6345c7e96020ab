#pragma once

#include "core/telemetry/Telemetry.h"
#include "core/telemetry/TelemetryReader.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace trevano {

class ByteSource;

enum class TelemetryStatus {
    Read,        // a reader claimed the file and read its telemetry (fixes, samples or both)
    NoTelemetry, // the file was read but holds none that any reader knows
    Unreadable,  // the file could not be opened, or its reader could read nothing of it
};

struct TelemetryResult {
    TelemetryStatus status = TelemetryStatus::Unreadable;
    Telemetry telemetry; // format_name says which readers answered
    QString error;       // for Unreadable: why, completing "cannot read FILE: ..."
    std::uint64_t bytes_read = 0;
    std::uint64_t file_size = 0;
};

// The readers of every telemetry format, asked in order: the first embedded reader that
// claims a file reads it. A side-car reader (a file beside the recording) adds GPS to a
// recording whose own telemetry has none. The fallback reader is asked only for files no
// embedded or side-car reader claims, so the native readers stay the fast path.
//
//     const TelemetryResult r = TelemetryReaderRegistry::standard().read(path);
//     if (r.status == TelemetryStatus::Read) show(r.telemetry);
class TelemetryReaderRegistry {
public:
    struct Readers {
        std::vector<std::unique_ptr<TelemetryReader>> embedded;
        std::vector<std::unique_ptr<TelemetryReader>> side_car;
        std::unique_ptr<TelemetryReader> fallback;
    };

    explicit TelemetryReaderRegistry(Readers readers);

    // Every format the program reads, the fallback included when its tool is installed.
    static const TelemetryReaderRegistry& standard();
    // The same without the fallback: what the native readers alone make of a file.
    static const TelemetryReaderRegistry& nativeOnly();

    // Reads a file on disk; only regular files are opened.
    TelemetryResult read(const QString& path) const;
    // Reads bytes from any source; path (may be empty) names side-car files.
    TelemetryResult read(ByteSource& bytes, const QString& path = {}) const;

    // The names of the readers, in the order they are asked (for the README and --help).
    QStringList names() const;

private:
    Readers m_readers;
};

} // namespace trevano
