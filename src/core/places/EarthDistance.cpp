/*
 * Computes the great-circle distance and the initial bearing between two points on a sphere of
 * kMeanRadiusM. Both functions turn signed degrees into radians and keep no state, so they can be
 * called in any order.
 */
#include "core/places/EarthDistance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trevano {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

} // namespace

double EarthDistance::metres(double from_latitude_deg, double from_longitude_deg, double to_latitude_deg,
                             double to_longitude_deg) {
    const double phi1 = from_latitude_deg * kRadiansPerDegree;
    const double phi2 = to_latitude_deg * kRadiansPerDegree;
    const double dphi = phi2 - phi1;
    const double dlambda = (to_longitude_deg - from_longitude_deg) * kRadiansPerDegree;
    const double s = std::sin(dphi / 2);
    const double t = std::sin(dlambda / 2);
    // Rounding can push h a little past 1 for nearly antipodal points, which would make asin of
    // its square root NaN; the clamp keeps it in asin's domain.
    const double h = std::clamp(s * s + std::cos(phi1) * std::cos(phi2) * t * t, 0.0, 1.0);
    // Example: one degree of latitude along a meridian gives sqrt(h) = sin(0.5°) ≈ 0.0087265, so
    // the result is 2 × 6371008.8 × 0.0087266 ≈ 111195 m.
    return 2 * kMeanRadiusM * std::asin(std::sqrt(h));
}

double EarthDistance::bearingDeg(double from_latitude_deg, double from_longitude_deg, double to_latitude_deg,
                                 double to_longitude_deg) {
    const double phi1 = from_latitude_deg * kRadiansPerDegree;
    const double phi2 = to_latitude_deg * kRadiansPerDegree;
    const double dlambda = (to_longitude_deg - from_longitude_deg) * kRadiansPerDegree;
    const double y = std::sin(dlambda) * std::cos(phi2);
    const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dlambda);
    const double degrees = std::atan2(y, x) / kRadiansPerDegree;
    // atan2 gives (-180, 180]. Adding 360 and taking the remainder maps this into [0, 360), so -90
    // (due west) becomes 270.
    const double wrapped = std::fmod(degrees + 360.0, 360.0);
    return wrapped >= 360.0 ? 0.0 : wrapped;
}

} // namespace trevano
