#pragma once

#include "core/telemetry/TelemetryReader.h"

namespace trevano {

// GPS written as text in a subtitle or text track ('tx3g' or QuickTime 'text' samples,
// handler 'text', 'sbtl' or 'subt'): each sample is a 16-bit big-endian length and the
// text, which holds NMEA sentences (RMC, GGA) or a camera's comma-separated line (see
// TextGpsLine). A fix takes its sample's time. Tracks of ordinary subtitles are not
// claimed: one of the first samples with text must hold a sentence or line that reads.
class TextTrackTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // How many of a track's first samples with text are looked at to claim it: cameras
    // may write empty or plain-text samples until the receiver has a fix.
    static constexpr int kSamplesLookedAt = 8;

    static inline const QString kName = QStringLiteral("Text track GPS");
};

} // namespace trevano
