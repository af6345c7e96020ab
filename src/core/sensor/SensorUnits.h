#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace trevano {

// The unit speeds are shown and typed in. The recordings and the library hold miles per
// hour whatever the user picks.
enum class SpeedUnit { MilesPerHour, KilometresPerHour };

// Unit conversions shared by everything that reads sensor samples (live display, charts,
// the library database), so they agree to the last digit.
class SensorUnits {
public:
    // Axis count to g: (count - 127) / 63.5, exactly 0 for 127.
    static double gFromCount(std::uint8_t count);
    // Knots to whole miles per hour: knots x 1.151 truncated towards zero. Empty when the
    // result does not fit a signed 32-bit integer (or is not a number).
    static std::optional<std::int32_t> mphFromKnots(double knots);
    // Degrees and minutes to signed degrees: negative unless the hemisphere letter is the
    // positive one ('N' for latitude, 'E' for longitude).
    static double signedDegrees(double degrees, double minutes, char hemisphere, char positive_hemisphere);

    static constexpr double kKilometresPerMile = 1.609344;
    // A speed typed in the unit shown, in miles per hour (the unit stored). Speeds shown
    // are written by ReadoutText.
    static double mphFromSpeed(double speed, SpeedUnit unit);
    // "mph" or "km/h".
    static QString speedUnitText(SpeedUnit unit);
};

} // namespace trevano
