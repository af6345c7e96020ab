#pragma once

#include "core/telemetry/TelemetryReader.h"

#include <QByteArrayView>

#include <cstdint>

namespace trevano {

// Vantrue cameras (the N2S and its kin) write one binary record per sample into a timed
// metadata track whose sample entry is 'gpmd' (GoPro's name, but none of GoPro's data),
// little-endian:
//
//     0x00  "FMAS" and four zero bytes        0x78  'A' with a fix ('V' without)
//     0x50  "SAMM"                             0x79  'E' or 'W'      0x7a  'N' or 'S'
//     0x60  u16  year; u8 month, day,          0x7b  u8 longitude degrees, u8 minutes,
//           hour, minute, second                      a zero byte, u16 minutes / 6000
//     0x6c  f32×3 acceleration, g (the         0x80  u8 latitude degrees, u8 minutes,
//           vertical axis, which the camera           u16 minutes / 6000
//           writes first, kept first)          0x84  u16 speed, mph    0x86  u16 course
//
// The fractions of a minute are in 6000ths as ExifTool reads them. The clock is the
// camera's; whether it is UTC is not known, so it dates nothing. A fix and the sample of
// acceleration take their sample's time.
class VantrueTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // Appends the record of one sample at time_ms; false when the sample is no record
    // that reads (too short, no marks, a position off the globe).
    static bool decodeSample(QByteArrayView sample, std::uint32_t time_ms, Telemetry& telemetry);

    static constexpr int kRecordBytes = 0x88;

    static inline const QString kName = QStringLiteral("Vantrue FMAS track");
};

} // namespace trevano
