#pragma once

#include "core/telemetry/TelemetryReader.h"

#include <cstdint>

namespace trevano {

// Cameras built on Novatek chips write one "freeGPS" block a second into the media data
// (a 'free' box whose payload starts with "GPS ", see NovatekGpsBlock) and list them in a
// 'gps ' box inside the movie box, big-endian:
//
//     0  u32  version
//     4  u32  number of blocks
//     8  (u32 offset in the file, u32 size) for each block
//
// Only the index's blocks are read, and only their first bytes. Layouts whose position
// the camera scrambles are recognised and left unread (the file's defect says so).
class NovatekTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // The camera writes a block each second; an index claiming more than this (twelve
    // days) is read only this far.
    static constexpr std::uint32_t kMaxBlocks = 1u << 20;
    static constexpr std::uint32_t kMsPerBlock = 1000;

    static inline const QString kName = QStringLiteral("Novatek freeGPS");
};

} // namespace trevano
