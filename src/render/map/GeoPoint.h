#pragma once

namespace trevano {

// A place on the globe in degrees: north and east positive.
struct GeoPoint {
    double latitude_deg = 0;
    double longitude_deg = 0;

    friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};

} // namespace trevano
