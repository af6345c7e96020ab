#pragma once

#include "core/recording/RecordingOptions.h"
#include "core/recording/SensorSampleEncoder.h"
#include "core/telemetry/Telemetry.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// Drives with known manoeuvres, for the event detection's tests and benchmark: a script
// of cruising, speed changes, turns, bumps, stands and GPS outages, integrated in steps of
// 0.1 s into the car's accelerations and the receiver's fixes, then seen through a G-sensor
// mounted any way (with or without gravity, with noise) as telemetry or as the recorder's
// data-track samples. Qt Core only.
namespace trevano::test {

constexpr double kGravityMps2 = 9.80665;

// How a G-sensor sits in the car: each of its axes (x, y, z) as components along the
// car's forward, left and up directions (the right-handed vehicle frame).
struct SensorMount {
    std::array<std::array<double, 3>, 3> axes;

    // As the recorder's own sensor: X forward, Y left, Z up.
    static SensorMount upright() { return {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}}; }
    // Turned over about the forward axis (a camera hung from the roof the other way up):
    // X forward, Y right, Z down.
    static SensorMount upsideDown() { return {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}}; }
    // Turned a quarter to the left about the vertical: X points left, Y backwards, Z up.
    static SensorMount quarterTurn() { return {{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}}; }

    std::array<double, 3> sensorReading(double forward_g, double left_g, double up_g) const {
        std::array<double, 3> r{};
        for (int k = 0; k < 3; ++k)
            r[k] = axes[k][0] * forward_g + axes[k][1] * left_g + axes[k][2] * up_g;
        return r;
    }
};

// What the sensor reports besides the car's motion.
struct SensorReadout {
    SensorMount mount = SensorMount::upright();
    bool feels_gravity = true;        // a resting sensor reads 1 g upwards (else gravity is removed)
    double noise_g = 0;               // uniform noise of this amplitude on every axis
    std::array<double, 3> offset_g{}; // added to every reading
    std::uint32_t seed = 1;
};

class DriveScript {
public:
    // One 0.1 s step: the car's acceleration in its own frame (gravity not included).
    struct Step {
        std::uint32_t time_ms = 0;
        double forward_g = 0;
        double left_g = 0;
        double up_g = 0;
    };
    // One receiver report a second, 50 ms into the second.
    struct Fix {
        std::uint32_t time_ms = 0;
        double latitude_deg = 0;
        double longitude_deg = 0;
        double speed_mps = 0;
        double course_deg = 0;
        bool valid = true;
    };

    static constexpr std::uint32_t kStepMs = 100;
    static constexpr std::uint32_t kFixOffsetMs = 50;

    DriveScript(double speed_kmh, double latitude_deg = 52.2297, double longitude_deg = 21.0122,
                double heading_deg = 90)
        : m_speed_mps(speed_kmh / 3.6)
        , m_latitude_deg(latitude_deg)
        , m_longitude_deg(longitude_deg)
        , m_heading_deg(heading_deg) {}

    std::uint32_t nowMs() const { return m_now_ms; }
    double speedKmh() const { return m_speed_mps * 3.6; }

    DriveScript& cruise(double seconds) {
        for (int i = 0, n = int(std::lround(seconds * 10)); i < n; ++i)
            step(0, 0, 0, 0);
        return *this;
    }

    // Changes speed at a constant |g| (braking when slower) until it reaches kmh.
    DriveScript& speedTo(double kmh, double g) {
        const double target_mps = kmh / 3.6;
        const double rate_mps = g * kGravityMps2 * kStepMs / 1000.0; // change per step
        while (std::abs(target_mps - m_speed_mps) > 1e-9) {
            const double change = std::clamp(target_mps - m_speed_mps, -rate_mps, rate_mps);
            step(change / (kStepMs / 1000.0) / kGravityMps2, 0, 0, 0);
        }
        return *this;
    }

    // Turns by degrees (positive to the right) at the current speed with a lateral
    // acceleration of g.
    DriveScript& turn(double degrees, double g) {
        if (m_speed_mps <= 0)
            return *this;
        const double rate_deg_per_step =
            g * kGravityMps2 / m_speed_mps * 180.0 / std::numbers::pi * kStepMs / 1000.0;
        double left = degrees;
        while (std::abs(left) > 1e-9) {
            const double change = std::clamp(left, -rate_deg_per_step, rate_deg_per_step);
            const double lateral_g = change / rate_deg_per_step * g;
            step(0, -lateral_g, 0, change); // a right turn pushes the car to the right: left negative
            left -= change;
        }
        return *this;
    }

    // A pothole: a 0.1 s vertical spike of g, then a rebound of half of it the other way.
    DriveScript& bump(double g) {
        step(0, 0, g, 0);
        step(0, 0, -g / 2, 0);
        return *this;
    }

    // The receiver reports the car as it was this long before (receivers filter their
    // speed and position and lag behind by up to a second or so).
    DriveScript& receiverLag(std::uint32_t lag_ms) {
        m_receiver_lag_steps = lag_ms / kStepMs;
        return *this;
    }

    // The receiver reports no valid fix for the next `seconds` of the drive.
    DriveScript& gpsOutage(double seconds) {
        m_outages.push_back({m_now_ms, m_now_ms + std::uint32_t(std::lround(seconds * 1000))});
        return *this;
    }

    const std::vector<Step>& steps() const { return m_steps; }
    const std::vector<Fix>& fixes() const { return m_fixes; }

    // What the sensor reads at each step.
    std::vector<AccelerationSample> acceleration(const SensorReadout& readout) const {
        std::vector<AccelerationSample> samples;
        samples.reserve(m_steps.size());
        std::uint32_t state = readout.seed * 2654435761u + 1;
        const auto noise = [&] {
            state = state * 1664525u + 1013904223u;
            return ((state >> 8) / double(1u << 24) * 2 - 1) * readout.noise_g;
        };
        for (const Step& s : m_steps) {
            const std::array<double, 3> r = readout.mount.sensorReading(
                s.forward_g, s.left_g, s.up_g + (readout.feels_gravity ? 1.0 : 0.0));
            AccelerationSample a;
            a.time_ms = s.time_ms;
            a.x_g = r[0] + readout.offset_g[0] + noise();
            a.y_g = r[1] + readout.offset_g[1] + noise();
            a.z_g = r[2] + readout.offset_g[2] + noise();
            samples.push_back(a);
        }
        return samples;
    }

    std::vector<GpsFix> gpsFixes() const {
        std::vector<GpsFix> fixes;
        fixes.reserve(m_fixes.size());
        for (const Fix& f : m_fixes) {
            GpsFix fix;
            fix.time_ms = f.time_ms;
            fix.utc_ms = kStartUtcMs + f.time_ms;
            fix.latitude_deg = f.latitude_deg;
            fix.longitude_deg = f.longitude_deg;
            fix.speed_mps = f.speed_mps;
            fix.course_deg = f.course_deg;
            fix.validity = f.valid ? FixValidity::Valid : FixValidity::NotValid;
            fixes.push_back(fix);
        }
        return fixes;
    }

    Telemetry telemetry(const SensorReadout& readout, bool with_acceleration = true) const {
        Telemetry t;
        t.format_name = QStringLiteral("Recorder data track");
        t.fixes = gpsFixes();
        if (with_acceleration)
            t.acceleration = acceleration(readout);
        return t;
    }

    // The recorder's data-track samples of the drive: an 'M' every 0.1 s and a 'G' 50 ms
    // into every second (none when with_gps is false; none with 'M' when with_acceleration is).
    std::vector<SensorSample> recorderSamples(const SensorReadout& readout, bool with_acceleration = true,
                                              bool with_gps = true) const {
        std::vector<SensorSample> samples;
        const std::vector<AccelerationSample> readings = acceleration(readout);
        std::size_t next_fix = 0;
        for (const AccelerationSample& a : readings) {
            if (with_acceleration)
                samples.push_back(
                    {a.time_ms, SensorSampleEncoder::gSensor(SensorSampleEncoder::countForG(a.x_g),
                                                             SensorSampleEncoder::countForG(a.y_g),
                                                             SensorSampleEncoder::countForG(a.z_g))});
            while (with_gps && next_fix < m_fixes.size() && m_fixes[next_fix].time_ms < a.time_ms + kStepMs) {
                const Fix& f = m_fixes[next_fix++];
                const QDateTime utc = QDateTime::fromMSecsSinceEpoch(kStartUtcMs + f.time_ms, Qt::UTC);
                samples.push_back({f.time_ms, SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(
                                                  utc, f.valid ? 'A' : 'V', f.latitude_deg, f.longitude_deg,
                                                  f.speed_mps * 3600.0 / 1852.0, f.course_deg))});
            }
        }
        return samples;
    }

    static constexpr qint64 kStartUtcMs = 1700000000000; // 2023-11-14T22:13:20Z

private:
    struct State {
        double speed_mps;
        double latitude_deg;
        double longitude_deg;
        double heading_deg;
    };

    void step(double forward_g, double left_g, double up_g, double turn_deg) {
        m_states.push_back({m_speed_mps, m_latitude_deg, m_longitude_deg, m_heading_deg});
        if (m_now_ms % 1000 == 0)
            addFix();
        m_steps.push_back({m_now_ms, forward_g, left_g, up_g});
        const double dt_s = kStepMs / 1000.0;
        const double start_speed = m_speed_mps;
        m_speed_mps = std::max(0.0, m_speed_mps + forward_g * kGravityMps2 * dt_s);
        const double distance_m = (start_speed + m_speed_mps) / 2 * dt_s;
        m_heading_deg = std::fmod(m_heading_deg + turn_deg + 360.0, 360.0);
        const double heading_rad = m_heading_deg * std::numbers::pi / 180.0;
        m_latitude_deg += distance_m * std::cos(heading_rad) / 111320.0;
        m_longitude_deg += distance_m * std::sin(heading_rad) /
                           (111320.0 * std::cos(m_latitude_deg * std::numbers::pi / 180.0));
        m_now_ms += kStepMs;
    }

    void addFix() {
        const std::uint32_t time_ms = m_now_ms + kFixOffsetMs;
        const bool lost = std::any_of(m_outages.begin(), m_outages.end(), [&](const auto& outage) {
            return time_ms >= outage.first && time_ms < outage.second;
        });
        const State& then =
            m_states[m_states.size() - 1 - std::min(m_states.size() - 1, std::size_t(m_receiver_lag_steps))];
        m_fixes.push_back({time_ms, then.latitude_deg, then.longitude_deg, then.speed_mps, then.heading_deg, !lost});
    }

    double m_speed_mps;
    double m_latitude_deg;
    double m_longitude_deg;
    double m_heading_deg;
    std::uint32_t m_now_ms = 0;
    std::vector<Step> m_steps;
    std::vector<Fix> m_fixes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_outages;
    std::vector<State> m_states; // at the start of each step
    std::uint32_t m_receiver_lag_steps = 0;
};

} // namespace trevano::test
