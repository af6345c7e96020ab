#include "core/events/AxisConvention.h"

namespace trevano {

namespace {

constexpr Vector3 kX{1, 0, 0};
constexpr Vector3 kY{0, 1, 0};
constexpr Vector3 kZ{0, 0, 1};

// The recorder's lamps show where the occupants are pushed: a start lights REAR (positive
// X), a left turn RIGHT (positive Y), the weight of a car at rest DOWN (positive Z). So the
// sensor's X points forward, Y to the left and Z up, the right-handed vehicle frame of
// ISO 8855, and a car at rest reads +1 g on Z.
AxisConvention recorder() {
    return {kX, -kY, kZ, QStringLiteral("X forward, Y left, Z up (the recorder's lamps)")};
}

} // namespace

AxisConvention AxisConvention::forFormat(const QString& format_name) {
    // The '3gf' records' public description gives the vertical axis first, then left-right,
    // then forward-back; it does not give the signs, which are taken right-handed.
    if (format_name.startsWith(QLatin1String("BlackVue")))
        return {kZ, kY, kX, QStringLiteral("X up, Y right, Z forward (the 3gf record's order)")};
    // Android's sensor frame (x right and y up on the screen held upright, z out of the
    // screen) on a phone held across the windscreen, top to the left, camera to the road.
    if (format_name.contains(QLatin1String("CAMM")))
        return {-kZ, -kY, kX, QStringLiteral("phone across the windscreen, camera to the road")};
    return recorder();
}

} // namespace trevano
