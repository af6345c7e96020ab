#pragma once

#include <QString>

namespace trevano {

// A latitude/longitude rectangle in degrees. West may be greater than east: the box then
// crosses the 180th meridian.
struct GeoBox {
    double south_deg = 0;
    double west_deg = 0;
    double north_deg = 0;
    double east_deg = 0;

    bool crossesAntimeridian() const { return west_deg > east_deg; }
    bool contains(double latitude_deg, double longitude_deg) const;
};

// Where a recording must have been: a valid fix within a radius of a point, or inside a
// box. Distances are on a sphere of the earth's mean radius, the same in both stores.
struct SearchPlace {
    enum class Kind { Anywhere, Circle, Box };
    // The mean radius of the WGS 84 ellipsoid ((2a + b) / 3), PostGIS's sphere.
    static constexpr double kEarthRadius_m = 6371008.7714;

    Kind kind = Kind::Anywhere;
    double latitude_deg = 0; // Circle: its centre and radius
    double longitude_deg = 0;
    double radius_m = 0;
    GeoBox box; // Box

    static SearchPlace circle(double latitude_deg, double longitude_deg, double radius_m);
    static SearchPlace rectangle(const GeoBox& box);

    bool isSet() const { return kind != Kind::Anywhere; }
    // Empty when the place can be searched; otherwise what is wrong, as a sentence.
    QString problem() const;
    // A box that holds the whole place (for a circle: its bounding box, the whole width of
    // the globe when it reaches a pole).
    GeoBox bounds() const;
    bool contains(double latitude_deg, double longitude_deg) const;

    // Great-circle distance on that sphere.
    static double distance_m(double latitude1_deg, double longitude1_deg, double latitude2_deg,
                             double longitude2_deg);
};

} // namespace trevano
