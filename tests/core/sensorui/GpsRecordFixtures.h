#pragma once

#include "core/sensor/GpsInfo.h"

#include <QString>

#include <cstdint>

// Decoded GPS records as the decoder makes them, for tests of what is shown from them.
namespace trevano::test {

inline GpsInfo validFix(uint32_t time_ms, double latitude, double longitude, int32_t speed_mph = 0,
                        const QString& date_time = QStringLiteral("14-05-23 12:35:19")) {
    GpsInfo info;
    info.time_ms = time_ms;
    info.status = GpsInfo::kValidFix;
    info.latitude = latitude;
    info.lat_hemisphere = latitude < 0 ? 'S' : 'N';
    info.longitude = longitude;
    info.lon_hemisphere = longitude < 0 ? 'W' : 'E';
    info.speed = speed_mph;
    // Knots that give these whole miles per hour (half a mile per hour above them, so no
    // rounding of the division can take the last one away).
    info.speed_knots = (speed_mph + 0.5) / 1.151;
    info.date_time = date_time;
    return info;
}

// A receiver that was not locked: no position, "Data Not Valid".
inline GpsInfo notValidFix(uint32_t time_ms) {
    GpsInfo info;
    info.time_ms = time_ms;
    info.status = 'V';
    info.date_time = QStringLiteral("Data Not Valid");
    return info;
}

} // namespace trevano::test
