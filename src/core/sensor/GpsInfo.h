#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace trevano {

// One decoded 'G' sample. Position, speed and course are set only for a valid fix
// (status 'A'); other records keep 0 there and carry "Data Not Valid" as date_time.
struct GpsInfo {
    static constexpr char kNoCharacter = '\0'; // an empty status or hemisphere field
    static constexpr char kValidFix = 'A';

    std::uint32_t time_ms = 0; // the sample's start, ms from the recording's start
    QString sentence;          // field 0, e.g. "$GPRMC"
    QString utc_time;          // field 1, hhmmss[.sss]
    char status = kNoCharacter;
    double latitude = 0; // degrees, north positive
    char lat_hemisphere = kNoCharacter;
    double longitude = 0; // degrees, east positive
    char lon_hemisphere = kNoCharacter;
    std::int32_t speed = 0; // miles per hour
    double speed_knots = 0; // the speed as the fix gave it, for ReadoutText
    float course = 0;       // degrees
    QString date_time;      // local "yy-mm-dd hh:nn:ss", or "Data Not Valid"
    std::uint32_t slot = 0; // index of the sample in the sample store
    // Set when the camera's clock offset is known (its names against its fixes' UTC):
    // date_time is then the camera's local time, and utc_time the fix's UTC beside it.
    std::optional<std::int16_t> camera_utc_offset_min;

    bool isValid() const { return status == kValidFix; }
};

using GpsList = std::vector<GpsInfo>;

} // namespace trevano
