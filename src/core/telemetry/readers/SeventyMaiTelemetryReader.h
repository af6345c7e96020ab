#pragma once

#include "core/telemetry/TelemetryReader.h"

#include <QByteArrayView>

namespace trevano {

// 70mai cameras keep their fixes in a top-level 'GPS ' box (capital letters; the
// lower-case 'gps ' boxes are other cameras'), one 36-byte little-endian record a second:
//
//     0  u32  1 (meaning unknown)        16  char 'N' or 'S'
//     4  u32  1 (meaning unknown)        17  u32  latitude, ddmm.mmm × 1000
//     8  u32  seconds from the start     21  char 'E' or 'W'
//    12  u32  speed, km/h × 1000         22  u32  longitude, dddmm.mmm × 1000
//                                        26  10 bytes, zero
//
// The camera sizes the box for the whole recording up front, so the records after the
// last fix are zero: the first all-zero record ends the list. Firmware, and a recording
// cut short and continued, can leave more than one such box: every one is read, in file
// order, an empty one adding nothing. The box says nothing of the date, altitude or course.
class SeventyMaiTelemetryReader final : public TelemetryReader {
public:
    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // The fixes of a 'GPS ' box's payload, in time order; a record that does not read is
    // left out and named in the defect (the first such record).
    static Telemetry fromPayload(QByteArrayView payload);

    static constexpr int kRecordBytes = 36;
    // A day of one record a second: a box claiming more is read only this far.
    static constexpr int kMaxRecords = 24 * 3600;

    static inline const QString kName = QStringLiteral("70mai GPS box");
};

} // namespace trevano
