#include "core/recording/DemoDrive.h"

#include "core/recording/SensorSampleEncoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trevano {

namespace {

struct Place {
    double latitude;
    double longitude;
    double heading_degrees;
};

// Starting points on ordinary roads.
constexpr Place kPlaces[] = {
    {37.387458, -121.972360, 84.4},  {34.052235, -118.243683, 12.0},  {47.606209, -122.332069, 175.0},
    {39.739236, -104.990251, 270.0}, {41.878113, -87.629799, 90.0},   {40.712776, -74.005974, 30.0},
    {45.505918, -122.675049, 200.0}, {32.715736, -117.161087, 320.0},
};

constexpr double kMetresPerMile = 1609.344;
constexpr double kGravity = 9.81;
constexpr double kKnotsPerMph = 1.0 / 1.151;

// Small deterministic generator: the same seed gives the same drive on every machine.
class Random {
public:
    explicit Random(std::uint32_t seed)
        : m_state(seed * 2654435761u + 0x9E3779B9u) {}
    double uniform() { // [0, 1)
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return (m_state >> 8) / double(1u << 24);
    }
    double symmetric() { return uniform() * 2 - 1; }

private:
    std::uint32_t m_state;
};

} // namespace

DemoDrive::DemoDrive(const RecordingRequest& request) {
    Random random(request.seed);
    const int seconds = std::max(0, request.duration_s);
    const bool harsh_braking = request.kind_word.startsWith(QLatin1String("evt")) ||
                               request.kind_word.startsWith(QLatin1String("emg"));
    const int braking_second = seconds / 2;

    // Speeds: start from a crawl or a cruise, drift towards a target, brake hard at the
    // event, occasionally stop at lights.
    std::vector<double> speed(static_cast<std::size_t>(seconds) + 1, 0.0);
    double v = random.uniform() < 0.4 ? 0.0 : 25 + random.uniform() * 35;
    double target = 30 + random.uniform() * 38;
    for (int s = 0; s <= seconds; ++s) {
        if (harsh_braking && s >= braking_second && s < braking_second + 3) {
            v = std::max(0.0, v - 18.0);
        } else {
            if (random.uniform() < 0.04)
                target = random.uniform() < 0.3 ? 0.0 : 20 + random.uniform() * 50;
            v += std::clamp(target - v, -6.0, 4.5) * 0.5 + random.symmetric() * 0.8;
        }
        v = std::clamp(v, 0.0, 70.0);
        speed[static_cast<std::size_t>(s)] = v;
    }
    m_speeds_mph.reserve(speed.size());
    for (double mph : speed)
        m_speeds_mph.push_back(static_cast<int>(mph));

    static_assert(std::size(kPlaces) == DemoDrive::kPlaceCount);
    const Place& place = kPlaces[request.seed % std::size(kPlaces)];
    double latitude = place.latitude + random.symmetric() * 0.01;
    double longitude = place.longitude + random.symmetric() * 0.01;
    double heading = place.heading_degrees;
    const QDateTime start_utc = request.start_time.isValid()
                                    ? request.start_time.toUTC()
                                    : QDateTime(QDate(2014, 10, 23), QTime(12, 0), Qt::UTC);

    m_samples.reserve(static_cast<std::size_t>(seconds) * 11);
    for (int s = 0; s < seconds; ++s) {
        const double v0 = speed[static_cast<std::size_t>(s)];
        const double v1 = speed[static_cast<std::size_t>(s) + 1];
        const double longitudinal_g = (v1 - v0) * kMetresPerMile / 3600.0 / kGravity;
        const double turn_rate = std::sin(s / 17.0 + request.seed) * 4.0; // degrees per second
        const double lateral_g =
            (v0 * kMetresPerMile / 3600.0) * (turn_rate * std::numbers::pi / 180) / kGravity;

        for (int k = 0; k < 10; ++k) {
            // The recorder's axes: X forward and backward (a braking reads negative), Y left
            // and right (a turn), Z up and down around rest (the road's bumps; gravity is not
            // in it, so a car at rest reads about 0 on every axis).
            double gx = longitudinal_g + random.symmetric() * 0.04;
            double gy = lateral_g + random.symmetric() * 0.04;
            double gz = random.symmetric() * 0.05 * (v0 > 1 ? 1 : 0.2);
            if (harsh_braking && s == braking_second && k >= 3 && k <= 7) {
                gx = -0.9 - 0.25 * std::sin((k - 3) * std::numbers::pi / 4) + random.symmetric() * 0.05;
                gy += random.symmetric() * 0.2;
                // The car pitches forward on its springs.
                gz += random.symmetric() * 0.25;
            }
            const std::uint32_t t = static_cast<std::uint32_t>(s * 1000 + k * 100);
            m_samples.push_back({t, SensorSampleEncoder::gSensor(SensorSampleEncoder::countForG(gx),
                                                                 SensorSampleEncoder::countForG(gy),
                                                                 SensorSampleEncoder::countForG(gz))});
            if (k == 0) {
                const char status = s < request.invalid_gps_seconds ? 'V' : 'A';
                const QByteArray rmc = SensorSampleEncoder::rmcSentence(
                    start_utc.addSecs(s), status, latitude, longitude, v0 * kKnotsPerMph, heading);
                m_samples.push_back({t + kGpsOffsetInSecond_ms, SensorSampleEncoder::gps(rmc)});
            }
        }
        // Move along the heading for one second.
        const double metres = (v0 + v1) / 2 * kMetresPerMile / 3600.0;
        const double h = heading * std::numbers::pi / 180;
        latitude += metres * std::cos(h) / 111320.0;
        longitude += metres * std::sin(h) / (111320.0 * std::cos(latitude * std::numbers::pi / 180));
        // A standing car does not turn.
        heading = std::fmod(heading + turn_rate * std::min(1.0, v0 / 10.0) + 360.0, 360.0);
    }
}

} // namespace trevano
