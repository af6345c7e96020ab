#pragma once

#include <cmath>

namespace trevano {

// Three components in a sensor's axes (accelerations in g, or directions): the arithmetic
// the mount estimate needs, nothing more.
struct Vector3 {
    double x = 0;
    double y = 0;
    double z = 0;

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(double f) const { return {x * f, y * f, z * f}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr double dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vector3 cross(const Vector3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    double length() const { return std::sqrt(dot(*this)); }
    // The same direction with length 1; the zero vector stays zero.
    Vector3 unit() const {
        const double n = length();
        return n > 0 ? *this * (1.0 / n) : Vector3{};
    }
    bool operator==(const Vector3&) const = default;
};

} // namespace trevano
