#pragma once

#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <optional>

namespace trevano {

// Whether the receiver had a position when it wrote a fix: cameras keep writing while
// they search for satellites, and such a record says so.
enum class FixValidity { Valid, NotValid };

// One GPS fix of a recording, whatever camera wrote it. A NotValid fix carries its time
// (and UTC time when the receiver had a clock) but no position worth showing.
struct GpsFix {
    std::uint32_t time_ms = 0;        // from the recording's start
    std::optional<qint64> utc_ms;     // ms since 1970-01-01T00:00:00Z, when the file says
    double latitude_deg = 0;          // north positive
    double longitude_deg = 0;         // east positive
    std::optional<double> altitude_m; // above mean sea level, when the file says
    std::optional<double> speed_mps;  // over ground, when the file says
    std::optional<double> course_deg; // true course, 0 north, clockwise, when the file says
    FixValidity validity = FixValidity::Valid;

    bool isValid() const { return validity == FixValidity::Valid; }

    // A position a receiver can give: finite degrees within ±90 and ±180. Readers mark a
    // fix elsewhere not valid (a damaged record, not a place).
    static bool isOnTheGlobe(double latitude_deg, double longitude_deg) {
        return std::isfinite(latitude_deg) && std::isfinite(longitude_deg) && std::abs(latitude_deg) <= 90 &&
               std::abs(longitude_deg) <= 180;
    }

    static constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;
    static constexpr double kMetresPerSecondPerKmh = 1000.0 / 3600.0;
};

} // namespace trevano
