#pragma once

#include "core/telemetry/TelemetryReader.h"

#include <QByteArrayView>

#include <cstdint>

namespace trevano {

// Camera Motion Metadata: a timed metadata track whose sample entry is 'camm', written by
// phones and 360° cameras. Each sample holds packets, little-endian: a reserved 16-bit
// word, a 16-bit type, then the type's fields. Acceleration (type 3), positions (type 5)
// and full GPS records (type 6) are read; the other known types are stepped over by their
// sizes, and a sample stops at a type this reader does not know (it cannot tell its size).
class CammTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // Appends one sample's fixes and acceleration, all at time_ms; a packet cut short
    // sets the telemetry's defect (the first one) and ends the sample.
    static void decodeSample(QByteArrayView sample, std::uint32_t time_ms, Telemetry& telemetry);

    // GPS time (seconds since 1980-01-06T00:00:00Z, without leap seconds) as ms since 1970 UTC.
    static qint64 utcMsFromGpsSeconds(double gps_s);
    // The other way, for the packets the clip writer makes: UTC ms since 1970 as GPS time.
    static double gpsSecondsFromUtcMs(qint64 utc_ms);

    static inline const QString kName = QStringLiteral("Google CAMM");
};

} // namespace trevano
