#pragma once

#include <QString>

namespace trevano {

// A place the user named (Home, Work, Depot…): a circle on the map. The name is the user's
// own text, any characters; it is shown as text, never as markup.
struct NamedPlace {
    QString name;
    double latitude_deg = 0;
    double longitude_deg = 0;
    double radius_m = 0;

    // Metres from the centre to a point.
    double distanceM(double latitude_deg, double longitude_deg) const;
    // Whether a point lies in the circle (on its edge included).
    bool contains(double latitude_deg, double longitude_deg) const;

    bool operator==(const NamedPlace&) const = default;

    static constexpr double kLeastRadiusM = 1.0;
    static constexpr double kGreatestRadiusM = 100000.0;
    static constexpr int kLongestName = 200; // characters
};

} // namespace trevano
