#pragma once

#include "core/telemetry/TelemetryReader.h"

#include <QByteArrayView>

#include <cstdint>

namespace trevano {

// Auto-Vox cameras append their GPS and G-sensor records after the MP4's last box as
// RIFF-style chunks: a four-letter tag, a 32-bit little-endian length, the data. 'gps0'
// and 'gsen' chunks hold the records ('gpsa' and 'gsea' hold settings, not read):
//
//   'gps0'  40-byte records, little-endian:
//              0  "AITG"
//              4  f64  latitude, ddmm.mmmm        0x1a  u8×6  year − 1900, month, day,
//             12  f64  longitude, dddmm.mmmm                  hour, minute, second (UTC)
//             20  4 bytes not known               0x20  u8    course / 2
//             24  u16  speed, knots               0x21  u8    2 when south
//                                                 0x22  u8    2 when west
//                                                 0x24  u32   ms from the recording's start
//   'gsen'  12-byte records: "AITS", i8 x, y, z (24 counts a g, as ExifTool takes them),
//           one byte not known, u32 ms from the recording's start.
//
// A box walk of the file sees the first chunk as one more top-level box (its tag read as
// a huge size), which is how the trailer is found. The chunks end at the end of the file
// or at a zero tag.
class AutoVoxTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // Appends the records of one chunk's data; a record that does not read is left out
    // and named in the defect (the first such record).
    static void readGps0(QByteArrayView data, Telemetry& telemetry);
    static void readGsen(QByteArrayView data, Telemetry& telemetry);

    static constexpr int kGps0RecordBytes = 40;
    static constexpr int kGsenRecordBytes = 12;
    static constexpr double kGsenCountsPerG = 24.0;
    // A chunk claiming more than this is not the camera's (ExifTool stops there too).
    static constexpr std::uint32_t kMaxChunkBytes = 0x2000000;
    static constexpr int kMaxChunks = 4096;

    static inline const QString kName = QStringLiteral("Auto-Vox trailer");
};

} // namespace trevano
