#pragma once

#include "core/library/RecordingTrack.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace trevano {

// Values written the way PostgreSQL reads them: COPY's text format and geography input
// (hexadecimal EWKB, which carries each double exactly). Only numbers, times and
// positions: text from a user never goes into COPY data.
class PgCopyText {
public:
    // "YYYY-MM-DD HH:MM:SS.mmm+00" for ms since 1970 UTC (years 1 to 9999).
    static void appendUtcTime(QByteArray& out, qint64 utc_ms);
    static QByteArray utcTime(qint64 utc_ms);
    static void appendInteger(QByteArray& out, qint64 value);
    // Shortest text that reads back as the same double.
    static void appendReal(QByteArray& out, double value);
    // A point (SRID 4326, longitude first) as hexadecimal EWKB.
    static void appendPointHex(QByteArray& out, double latitude_deg, double longitude_deg);
    static QByteArray multiPointHex(const QList<TrackFix>& points);

    // The earliest and latest times appendUtcTime writes.
    static constexpr qint64 kEarliestUtc_ms = -62135596800000; // 0001-01-01
    static constexpr qint64 kLatestUtc_ms = 253402300799999;   // 9999-12-31 23:59:59.999
};

} // namespace trevano
