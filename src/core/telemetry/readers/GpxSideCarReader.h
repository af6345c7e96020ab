#pragma once

#include "core/telemetry/TelemetryReader.h"

namespace trevano {

// A GPX track beside the recording (same name, extension .gpx in any case), as phone apps
// and some cameras write: every track point with a time gives a fix (latitude, longitude,
// and elevation, speed and course when the point has them). A fix's time from the
// recording's start is its point's time less the earliest point's.
class GpxSideCarReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // The start of the file read to find its root element.
    static constexpr qint64 kHeadBytes = 64 * 1024;

    static inline const QString kName = QStringLiteral("GPX side-car file");
};

} // namespace trevano
