#pragma once

#include "core/telemetry/TelemetryReader.h"

#include <QByteArrayView>

#include <cstdint>

namespace trevano {

// Some cameras (DuDuBell, VSYS) keep their fixes in a top-level 'gps0' box and their
// G-sensor readings in a top-level 'gsen' box, little-endian and without timestamps:
//
//   'gps0'  32-byte records, one a second:
//              0  f64  latitude, ddmm.mmmm, south negative
//              8  f64  longitude, dddmm.mmmm, west negative
//             16  i32  altitude, m
//             20  u16  speed, km/h
//             22  u8×6 year − 2000, month, day, hour, minute, second (UTC)
//             28  u8   course / 2
//             29  3 bytes not known
//   'gsen'  3-byte records: i8 x, y, z in sixteenths of g, sampled evenly over the
//           recording (five a second in the camera's files; spread over the movie's
//           length when it gives one).
//
// A record of zeros is a second without a fix. A 'gps0' box of scrambled text records
// (another camera's layout) is not claimed: ExifTool reads it.
class Gps0GsenTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // The fixes of a 'gps0' payload, a second apart from 0; a record that does not read
    // is left out and named in the defect (the first such record).
    static Telemetry fromGps0(QByteArrayView payload);
    // The samples of a 'gsen' payload, spread over duration_ms (0: five a second).
    static std::vector<AccelerationSample> fromGsen(QByteArrayView payload, std::uint64_t duration_ms);

    static constexpr int kGps0RecordBytes = 32;
    static constexpr int kGsenRecordBytes = 3;
    static constexpr std::uint32_t kMsPerGps0Record = 1000;
    static constexpr std::uint32_t kMsPerGsenRecordUnspread = 200;
    static constexpr double kGsenCountsPerG = 16.0;
    // A day of records: boxes claiming more are read only this far.
    static constexpr int kMaxGps0Records = 24 * 3600;
    static constexpr int kMaxGsenRecords = 5 * 24 * 3600;
    static constexpr std::uint64_t kMaxSpreadMs = 24ull * 3600 * 1000;

    static inline const QString kName = QStringLiteral("gps0/gsen boxes");
};

} // namespace trevano
