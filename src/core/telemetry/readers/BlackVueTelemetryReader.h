#pragma once

#include "core/telemetry/TelemetryReader.h"

#include <cstdint>

namespace trevano {

// BlackVue cameras keep their GPS log and G-sensor readings in boxes of their own at the
// top of the file, either inside a 'free' box (beside 'cprt', 'sttm', 'ptnm', 'thum', ...)
// or as top-level boxes:
//   'gps '  text lines "[unix_ms]$GPRMC,..." and "[unix_ms]$GPGGA,...", one timestamp (ms
//           since 1970, on the camera's clock) per line;
//   '3gf '  10-byte big-endian records: uint32 ms from the recording's start, then int16
//           x, y, z acceleration;
//   'sttm'  uint64 ms since 1970 on the camera's clock: when the recording started.
// A 'gps ' box inside the movie box is another camera's index and is not claimed here.
class BlackVueTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // Acceleration counts per g in '3gf ' records (see the .cpp for the sources).
    static constexpr double kCountsPerG = 128.0;
    // Each box is read up to this size: a minute's log is about a hundred kilobytes, and
    // every short line of a hostile one becomes a fix of a hundred bytes.
    static constexpr std::uint64_t kMaxBoxBytes = 4u * 1024 * 1024;
    // The start time 'sttm' gives is taken only when the first logged line follows it
    // within this: otherwise the two clocks disagree and the first line is the start.
    static constexpr std::int64_t kMaxStartToFirstLineMs = 3600 * 1000;

    static inline const QString kName = QStringLiteral("BlackVue gps/3gf");
};

} // namespace trevano
