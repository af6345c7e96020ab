#pragma once

#include "core/telemetry/TelemetryReader.h"

namespace trevano {

// An NMEA log beside the recording (same name, extension .nmea or .txt in any case), as
// GPS loggers and some cameras write: one sentence a line, RMC and GGA read (a leading
// "[timestamp]" some tools copy from the camera's own log is skipped). A fix's time from
// the recording's start is its UTC time less the first sentence's, across midnight.
class NmeaSideCarReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // The start of the file in which a sentence that reads must be found to claim it.
    static constexpr qint64 kHeadBytes = 64 * 1024;

    static inline const QString kName = QStringLiteral("NMEA side-car file");
};

} // namespace trevano
