#pragma once

#include "core/telemetry/TelemetryReader.h"

namespace trevano {

// GoPro cameras (and the drone that carries one) write their sensors as GPMF in a timed
// metadata track whose sample entry is 'gpmd': one payload a second, each holding that
// second's positions, accelerometer samples and the rest (see GpmfPayloadDecoder).
class GoProGpmfTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    static inline const QString kName = QStringLiteral("GoPro GPMF");
};

} // namespace trevano
