#pragma once

#include "core/common/DecimalCommaMode.h"
#include "core/sensor/SensorUnits.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace trevano {

// How a person reads a speed and a position, wherever the program shows one: the
// information panel and its speed read-out, Screen Print, the Event Report (fields,
// captions and pages) and the clip overlay. One unit (the user's choice), named; one way
// of rounding; one way of writing a position. Stored files keep their own encodings (the
// library's whole miles per hour, KML's signed degrees).
//
// Speeds travel as knots, the unit the receiver writes, so no place rounds twice:
// miles per hour are knots x 1.151 (the recorder's own factor, so the panel shows what the
// library stores), kilometres per hour knots x 1.852. A shown speed is the whole number of
// its unit, truncated towards zero, as the recorder writes whole miles per hour.
class ReadoutText {
public:
    static constexpr double kKilometresPerHourPerKnot = 1.852;

    // A speed over ground in metres per second as knots, rounded to a millionth of a knot:
    // the knots a recorder's text held, when the speed came from one.
    static double knotsFromMetresPerSecond(double speed_mps);

    // The whole number shown in the unit; empty for a speed that is not one (not finite,
    // negative or beyond a signed 32-bit number).
    static std::optional<std::int32_t> wholeSpeed(double speed_knots, SpeedUnit unit);
    // "mph" or "km/h".
    static QString unitName(SpeedUnit unit);
    // "39 mph", "64 km/h"; empty for a speed that is not one.
    static QString speedText(double speed_knots, SpeedUnit unit);
    // "39": the number alone, for a field with its unit beside it; empty as above.
    static QString speedNumberText(double speed_knots, SpeedUnit unit);

    // "37.387458-N", "122.338433-W": the degrees without their sign, six decimals with the
    // locale's separator, "-", then the hemisphere letter, which alone says the direction.
    // Without a letter (an empty hemisphere field) the signed degrees and nothing after "-".
    static QString coordinateText(double degrees, char hemisphere, DecimalCommaMode mode);
    // The same for a signed position: N/S and E/W from the sign.
    static QString latitudeText(double latitude_deg, DecimalCommaMode mode);
    static QString longitudeText(double longitude_deg, DecimalCommaMode mode);
};

} // namespace trevano
