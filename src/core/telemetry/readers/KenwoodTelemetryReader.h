#pragma once

#include "core/telemetry/TelemetryReader.h"

#include <QByteArrayView>

#include <cstdint>

namespace trevano {

// Kenwood cameras keep their GPS and G-sensor readings as text records in a top-level
// 'udta' box whose payload starts with "VIDEO" and a run of 'U's. Each record starts with
// two 0xfe bytes and runs to the next 0xfe:
//
//     yyyymmddhhmmss ?  yyyymmddhhmmss ?  N|S ddmmmmmm  E|W dddmmmmmm  ±aaaa sss  (±x±y±z)...
//
// two clock readings each followed by one byte (the first dates the record on the camera's
// clock, which is likely local time, so it gives the fixes' spacing but no UTC time; the
// second is not known), latitude and longitude as ddmm.mmmm and dddmm.mmmm without their
// point, the altitude in metres (four digits and a sign) and the speed in km/h run
// together, then any number of acceleration triples in thousandths of g, spread over the
// record's second. A record of zeros, blanks or padding ends nothing and gives nothing.
class KenwoodTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // The fixes and samples of the box's payload; a record that does not read is left
    // out and named in the defect (the first such record).
    static Telemetry fromPayload(QByteArrayView payload);

    // An hour of records with a dozen triples each is a few megabytes: a box claiming
    // more is read only this far.
    static constexpr std::uint64_t kMaxBoxBytes = 8u * 1024 * 1024;
    // More triples than this in one record are not the camera's.
    static constexpr int kMaxTriplesPerRecord = 1000;

    static inline const QString kName = QStringLiteral("Kenwood udta records");
};

} // namespace trevano
