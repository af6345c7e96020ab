#pragma once

#include "core/telemetry/TelemetryReader.h"

#include <QByteArray>
#include <QList>

namespace trevano {

class SampleStore;

// The recorder's own data track: 'M' G-sensor samples and 'G' samples carrying an RMC
// sentence, in a null-header track (see SensorTrackReader, which finds and copies them).
class RecorderTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // The telemetry of a store SensorTrackReader filled. A GPS record that does not read
    // is left out and named in the defect (the first such record); the rest is read.
    static Telemetry fromStore(const SampleStore& store);
    // The telemetry of records (kind byte first) given in sample order, one ms apart.
    static Telemetry fromRecords(const QList<QByteArray>& records);

    static inline const QString kName = QStringLiteral("Recorder data track");
};

} // namespace trevano
