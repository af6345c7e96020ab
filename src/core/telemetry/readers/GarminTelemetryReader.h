#pragma once

#include "core/telemetry/TelemetryReader.h"

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace trevano {

// Garmin cameras write a binary record into each sample of their text track (QuickTime
// 'text', handler 'text'), after the sample's 16-bit length and sometimes a 32-bit size
// word of its own; big-endian from the "PNDM" mark:
//
//      0  "PNDM"
//      8  u16  speed, mph
//     12  i32  latitude, semicircles (2³¹ = 180°)
//     16  i32  longitude, semicircles
//
// A fix takes its sample's time; the record says nothing of the date, the course or the
// height. Samples of the track without the mark (titles, chapters) give nothing.
class GarminTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // Where the record starts in a sample's bytes (after its length and size word), or
    // nothing when the sample holds none. sample may be the first bytes of a sample of
    // sample_bytes.
    static std::optional<qsizetype> recordStart(QByteArrayView sample, std::uint64_t sample_bytes);

    // How many of a track's first samples are looked at to claim it.
    static constexpr std::uint32_t kSamplesLookedAt = 8;
    static constexpr int kRecordBytes = 20;
    static constexpr double kMetresPerSecondPerMph = 1609.344 / 3600.0;

    static inline const QString kName = QStringLiteral("Garmin PNDM track");
};

} // namespace trevano
