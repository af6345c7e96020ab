#pragma once

#include "core/telemetry/TelemetryReader.h"

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace trevano {

// Thinkware cameras write one line into each sample of their text track (after its 16-bit
// length), fields of three kinds separated by ';', each a name and its comma-separated
// values, the G-sensor's first:
//
//     gsensori,4,512,-67,-12,100;GNRMC,161313.00,A,4529.87489,N,07337.01215,W,6.225,35.34,310819,,,A*52
//     ;CAR,0,0,0,0.0,0,0,0,0,0,0,0,0
//
// The RMC sentence (without its '$', its checksum kept) gives the fix: UTC time and date,
// position, speed and course. What the "gsensori" and "CAR" values mean is not described
// well enough to read them. A fix takes its sample's time.
class ThinkwareTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // The RMC sentence of a sample's text, as a sentence ("$" and the text up to its
    // checksum); nothing when the text has none.
    static std::optional<QByteArray> rmcSentence(QByteArrayView text);

    // How many of a track's first samples with text are looked at to claim it, and how
    // many of its first samples, empty or not, at most.
    static constexpr int kSamplesLookedAt = 8;
    static constexpr std::uint32_t kSamplesRead = 32;

    static inline const QString kName = QStringLiteral("Thinkware text track");
};

} // namespace trevano
