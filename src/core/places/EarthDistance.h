#pragma once

namespace trevano {

// Distances and directions on the earth taken as a sphere of its mean radius: within
// 0.5 % of the ellipsoid's, which is far finer than a place's radius or a GPS fix.
class EarthDistance {
public:
    static constexpr double kMeanRadiusM = 6371008.8;

    // The great-circle distance between two points in signed degrees (haversine).
    static double metres(double from_latitude_deg, double from_longitude_deg, double to_latitude_deg,
                         double to_longitude_deg);
    // The initial direction from the first point to the second: 0 north, clockwise, [0, 360).
    static double bearingDeg(double from_latitude_deg, double from_longitude_deg, double to_latitude_deg,
                             double to_longitude_deg);
};

} // namespace trevano
