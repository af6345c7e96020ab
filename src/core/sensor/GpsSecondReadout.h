#pragma once

#include "core/common/DecimalCommaMode.h"
#include "core/sensor/GpsInfo.h"
#include "core/sensor/GpsTimeline.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace trevano {

// What the information panel shows for one whole second of play, at any point of a
// recording of any length: the GPS timeline's entry for it turned into the date-time,
// latitude and longitude texts, the speed and the position for the map marker.
struct GpsSecondReadout {
    enum class Kind {
        NotValid, // the receiver had no valid fix: "Data Not Valid", speed 0
        NoFixYet, // before the first fix: the texts are emptied, the speed stays
        Fix,      // a valid fix: texts, speed and map position
    };

    struct Position {
        double latitude = 0;
        double longitude = 0;
    };

    Kind kind = Kind::NoFixYet;
    QString time_text;
    QString latitude_text;
    QString longitude_text;
    std::optional<int32_t> speed_mph;     // empty: the speed display keeps its value
    std::optional<double> speed_knots;    // the same speed as the fix gave it (ReadoutText)
    std::optional<Position> map_position; // empty: the marker stays where it was

    static GpsSecondReadout forSecond(uint32_t second, const GpsTimeline& timeline, const GpsList& gps,
                                      DecimalCommaMode mode);

    // "37.387458-N", "122.338433-W", as ReadoutText writes every position.
    static QString coordinateText(double degrees, char hemisphere, DecimalCommaMode mode);

    static inline const QString kDataNotValid = QStringLiteral("Data Not Valid");
};

} // namespace trevano
