/*
 * Measures a point's distance from a place's centre through EarthDistance::metres, and counts a
 * point on the circle's edge as inside.
 */
#include "core/places/NamedPlace.h"

#include "core/places/EarthDistance.h"

namespace trevano {

double NamedPlace::distanceM(double latitude, double longitude) const {
    return EarthDistance::metres(latitude_deg, longitude_deg, latitude, longitude);
}

bool NamedPlace::contains(double latitude, double longitude) const {
    return distanceM(latitude, longitude) <= radius_m;
}

} // namespace trevano
