#pragma once

#include "core/telemetry/GpsFix.h"

#include <QByteArrayView>
#include <QDate>
#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace trevano {

// The sentences a GPS receiver writes that carry a fix: RMC (recommended minimum: time,
// status, position, speed, course, date) and GGA (fix data: time, position, fix quality,
// altitude). Other sentences (GSA, GSV, VTG, ...) carry nothing a fix needs.
enum class NmeaSentenceType { Rmc, Gga };

// One NMEA 0183 sentence ("$GPRMC,...*hh" or "$GNGGA,..." from any talker), read into
// units. Receivers leave fields empty while they have no fix, and some cameras cut
// sentences short: a missing or unreadable field is simply absent here. A sentence whose
// checksum is present and wrong is rejected whole, since any of its fields may be damaged.
//
//     if (const auto s =
//     NmeaSentence::parse("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,*6A"))
//         if (s->hasPosition()) show(*s->latitude_deg, *s->longitude_deg);
struct NmeaSentence {
    NmeaSentenceType type = NmeaSentenceType::Rmc;
    std::optional<std::uint32_t> time_of_day_ms; // UTC, from midnight
    std::optional<QDate> date;                   // UTC (RMC only)
    // RMC: status 'A' (and a mode other than 'N', not valid); GGA: a fix quality above 0.
    FixValidity validity = FixValidity::NotValid;
    std::optional<double> latitude_deg;  // north positive; set together with longitude
    std::optional<double> longitude_deg; // east positive
    std::optional<double> speed_mps;     // RMC: speed over ground, written in knots
    std::optional<double> course_deg;    // RMC: true course
    std::optional<int> fix_quality;      // GGA: 0 none, 1 GPS, 2 DGPS, ...
    std::optional<double> altitude_m;    // GGA: above mean sea level

    bool isValid() const { return validity == FixValidity::Valid; }
    bool hasPosition() const { return latitude_deg.has_value() && longitude_deg.has_value(); }
    // The date and time as ms since 1970 UTC, when the sentence has both.
    std::optional<qint64> utcMs() const;

    // One sentence, with or without its line end; empty when the text is not an RMC or GGA
    // sentence or its checksum does not match.
    static std::optional<NmeaSentence> parse(QByteArrayView text);
    // Whether text starts as an RMC or GGA sentence does ("$" and a talker before the
    // type), read or not: one that parse() refuses is a damaged fix worth reporting.
    static bool looksLikeFixSentence(QByteArrayView text);

    // The field formats, for other text that writes them the same way: hhmmss[.sss];
    // ddmmyy; ddmm.mmmm or dddmm.mmmm with its hemisphere letter (N/S or E/W); a plain
    // decimal number (no exponent, no "nan").
    static std::optional<std::uint32_t> parseTimeOfDayMs(QByteArrayView text);
    static std::optional<QDate> parseDate(QByteArrayView text);
    static std::optional<double> parseLatitude(QByteArrayView value, QByteArrayView hemisphere);
    static std::optional<double> parseLongitude(QByteArrayView value, QByteArrayView hemisphere);
    static std::optional<double> parseDecimal(QByteArrayView text);

    // Two-digit years from this one on are of the 1900s, those below it of the 2000s (GPS
    // receivers date from 1980).
    static constexpr int kFirstTwoDigitYearOf1900s = 80;
};

} // namespace trevano
