#include "core/library/SearchPlace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trevano {

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}
bool onGlobe(double latitude_deg, double longitude_deg) {
    return std::isfinite(latitude_deg) && std::isfinite(longitude_deg) && std::abs(latitude_deg) <= 90 &&
           std::abs(longitude_deg) <= 180;
}

} // namespace

bool GeoBox::contains(double latitude_deg, double longitude_deg) const {
    if (latitude_deg < south_deg || latitude_deg > north_deg)
        return false;
    if (crossesAntimeridian())
        return longitude_deg >= west_deg || longitude_deg <= east_deg;
    return longitude_deg >= west_deg && longitude_deg <= east_deg;
}

SearchPlace SearchPlace::circle(double latitude_deg, double longitude_deg, double radius_m) {
    SearchPlace place;
    place.kind = Kind::Circle;
    place.latitude_deg = latitude_deg;
    place.longitude_deg = longitude_deg;
    place.radius_m = radius_m;
    return place;
}

SearchPlace SearchPlace::rectangle(const GeoBox& box) {
    SearchPlace place;
    place.kind = Kind::Box;
    place.box = box;
    return place;
}

QString SearchPlace::problem() const {
    switch (kind) {
    case Kind::Anywhere:
        return {};
    case Kind::Circle:
        if (!onGlobe(latitude_deg, longitude_deg))
            return QStringLiteral("The place's centre must be a latitude from -90 to 90 and a longitude from "
                                  "-180 to 180 degrees.");
        if (!std::isfinite(radius_m) || radius_m <= 0)
            return QStringLiteral("The radius must be a distance in metres greater than 0.");
        return {};
    case Kind::Box:
        if (!onGlobe(box.south_deg, box.west_deg) || !onGlobe(box.north_deg, box.east_deg))
            return QStringLiteral("The box's corners must be latitudes from -90 to 90 and longitudes from "
                                  "-180 to 180 degrees.");
        if (box.south_deg > box.north_deg)
            return QStringLiteral("The box's south edge must not lie north of its north edge.");
        return {};
    }
    return {};
}

GeoBox SearchPlace::bounds() const {
    if (kind == Kind::Box)
        return box;
    if (kind == Kind::Anywhere)
        return GeoBox{-90, -180, 90, 180};
    const double angle_deg = degrees(radius_m / kEarthRadius_m);
    GeoBox bounds;
    bounds.south_deg = std::max(-90.0, latitude_deg - angle_deg);
    bounds.north_deg = std::min(90.0, latitude_deg + angle_deg);
    if (bounds.south_deg <= -90 || bounds.north_deg >= 90 || angle_deg >= 90) {
        bounds.west_deg = -180;
        bounds.east_deg = 180;
        return bounds;
    }
    // The widest a circle gets in longitude (at the latitude where its edge runs north).
    const double ratio = std::sin(radians(angle_deg)) / std::cos(radians(latitude_deg));
    const double half_width_deg = ratio >= 1 ? 180.0 : degrees(std::asin(ratio));
    if (half_width_deg >= 180) {
        bounds.west_deg = -180;
        bounds.east_deg = 180;
        return bounds;
    }
    bounds.west_deg = longitude_deg - half_width_deg;
    bounds.east_deg = longitude_deg + half_width_deg;
    if (bounds.west_deg < -180)
        bounds.west_deg += 360;
    if (bounds.east_deg > 180)
        bounds.east_deg -= 360;
    return bounds;
}

bool SearchPlace::contains(double latitude, double longitude) const {
    switch (kind) {
    case Kind::Anywhere:
        return true;
    case Kind::Box:
        return box.contains(latitude, longitude);
    case Kind::Circle:
        return distance_m(latitude_deg, longitude_deg, latitude, longitude) <= radius_m;
    }
    return false;
}

double SearchPlace::distance_m(double latitude1_deg, double longitude1_deg, double latitude2_deg,
                               double longitude2_deg) {
    const double half_dlat = radians(latitude2_deg - latitude1_deg) / 2;
    const double half_dlon = radians(longitude2_deg - longitude1_deg) / 2;
    const double a = std::sin(half_dlat) * std::sin(half_dlat) +
                     std::cos(radians(latitude1_deg)) * std::cos(radians(latitude2_deg)) *
                         std::sin(half_dlon) * std::sin(half_dlon);
    return 2 * kEarthRadius_m * std::asin(std::min(1.0, std::sqrt(a)));
}

} // namespace trevano
