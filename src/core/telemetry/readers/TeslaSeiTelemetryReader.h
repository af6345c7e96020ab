#pragma once

#include "core/telemetry/TelemetryReader.h"

#include <cstdint>

namespace trevano {

// Tesla cars (firmware 2025.44.25 and later) write the car's telemetry into the pictures
// of their camera clips: in front of each picture's slices, an SEI unit whose first message
// is user data holding a run of 0x42 bytes, 0x69 and a protocol buffer message (see
// TeslaSeiMessage). Each picture's values are dated by its presentation time.
//
// Only the pictures' leading NAL units are read, by positioned reads of each sample's first
// bytes (the picture data itself is never read, nor decoded), and never more bytes in all
// than the file holds: a sample table pointing at the same bytes again and again ends the
// reading there. The car's position, speed and
// heading become fixes (one every kFixSpacing_ms at most, the first and the last always
// kept); its acceleration, in g, an acceleration sample per picture; its speedometer, pedal,
// steering wheel, brake, blinkers, gear and Autopilot state a vehicle signal sample per
// picture. A picture whose message does not read is named in the defect and the others are
// read. The messages give no clock: the fixes carry no UTC time.
//
// A clip whose pictures carry no message (older firmware, or recorded while parked) is
// claimed when its name and tracks are a TeslaCam clip's (one H.264 track, named
// YYYY-MM-DD_HH-MM-SS-<camera>.mp4), and its reading says that it holds none.
class TeslaSeiTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // The car writes a message per picture (36 a second); the panel, the map and the
    // library need far fewer fixes than that.
    static constexpr std::uint32_t kFixSpacing_ms = 100;
    // How many of a clip's first pictures claims() looks at for a message.
    static constexpr std::uint32_t kPicturesLookedAt = 3;
    // Bytes read at the start of each picture: the car's unit is a few hundred at most.
    static constexpr std::uint32_t kLeadingBytes = 512;
    // An SEI unit larger than this is no car's message and is skipped unread.
    static constexpr std::uint32_t kMaxSeiUnitBytes = 4 * 1024;
    // NAL units looked at in front of a picture's slices (delimiters, parameter sets, SEI).
    static constexpr int kMaxLeadingUnits = 16;

    static inline const QString kName = QStringLiteral("Tesla SEI");
};

} // namespace trevano
