#pragma once

#include "core/telemetry/Telemetry.h"

#include <QString>

namespace trevano {

class TelemetryFile;

// What a reader gives for a file it claimed. An error means the file is of the reader's
// format but nothing of its telemetry could be read (what could be read is kept in
// telemetry, with a defect where a record did not read).
struct TelemetryReadResult {
    Telemetry telemetry;
    QString error;
};

// One telemetry format. A reader recognises its files from their boxes or bytes, never
// from the file name alone, and reads only the metadata (a box walk and positioned reads),
// never the whole file. Readers hold no state: one instance serves every file.
//
// To add a format: derive from this class in core/telemetry/readers, give it fixtures
// written by the recording writer, and list it in TelemetryReaderRegistry::standard().
class TelemetryReader {
public:
    virtual ~TelemetryReader() = default;

    // The format's name as the user sees it (probe, the command line), e.g. "GoPro GPMF".
    virtual QString name() const = 0;
    // Whether the file is of this format. Cheap: the box outline and a few bytes.
    virtual bool claims(TelemetryFile& file) const = 0;
    // Reads the file's fixes and acceleration samples (in time order); telemetry's
    // format_name is set by the registry.
    virtual TelemetryReadResult read(TelemetryFile& file) const = 0;

protected:
    TelemetryReader() = default;
};

} // namespace trevano
