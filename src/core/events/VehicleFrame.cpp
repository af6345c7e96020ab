#include "core/events/VehicleFrame.h"

#include "core/events/AccelerationEventFinder.h"
#include "core/events/GpsMotion.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace trevano {

namespace {

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The part of v across the unit vector axis.
Vector3 across(const Vector3& v, const Vector3& axis) {
    return v - axis * v.dot(axis);
}

// Mean deviation from the level over any stretch of time, from running sums.
class WindowMeans {
public:
    WindowMeans(const std::vector<AccelerationSample>& samples, const Vector3& level) {
        m_times.reserve(samples.size());
        m_sums.reserve(samples.size() + 1);
        m_sums.push_back({});
        for (const AccelerationSample& s : samples) {
            if (!AccelerationEventFinder::usable(s))
                continue;
            m_times.push_back(s.time_ms);
            m_sums.push_back(m_sums.back() + (Vector3{s.x_g, s.y_g, s.z_g} - level));
        }
    }

    // For each interval, the mean over the samples with from_ms - lag_ms <= time <
    // to_ms - lag_ms; nothing where there are none. The intervals come in time order, so
    // one sweep finds every window.
    std::vector<std::optional<Vector3>> over(const std::vector<MotionInterval>& intervals,
                                             std::int64_t lag_ms) const {
        std::vector<std::optional<Vector3>> means(intervals.size());
        std::size_t first = 0;
        std::size_t last = 0;
        for (std::size_t k = 0; k < intervals.size(); ++k) {
            const std::int64_t from_ms = std::int64_t(intervals[k].from_ms) - lag_ms;
            const std::int64_t to_ms = std::int64_t(intervals[k].to_ms) - lag_ms;
            while (first < m_times.size() && std::int64_t(m_times[first]) < from_ms)
                ++first;
            last = std::max(last, first);
            while (last < m_times.size() && std::int64_t(m_times[last]) < to_ms)
                ++last;
            if (last > first)
                means[k] = (m_sums[last] - m_sums[first]) * (1.0 / double(last - first));
        }
        return means;
    }

private:
    std::vector<std::uint32_t> m_times;
    std::vector<Vector3> m_sums; // m_sums[k]: the sum of the first k deviations
};

// GPS receivers report a speed that trails the car by up to a second or so; the sensor's
// readings are compared with the GPS this much earlier as well, and the best agreement counts.
constexpr std::int64_t kReceiverLagsMs[] = {0, 500, 1000, 1500};

struct Agreement {
    Vector3 direction;
    double correlation = 0;
};

// The direction in the plane (e1, e2) whose readings best follow the GPS figures (least
// squares), and how well they follow them. Nothing when there are too few or too small.
std::optional<Agreement> fitInPlane(const std::vector<Vector3>& readings, const std::vector<double>& figures,
                                    const Vector3& e1, const Vector3& e2) {
    const std::size_t n = figures.size();
    if (n < VehicleFrame::kLeastIntervals)
        return std::nullopt;
    double s11 = 0, s12 = 0, s22 = 0, s1a = 0, s2a = 0, saa = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double h1 = readings[i].dot(e1);
        const double h2 = readings[i].dot(e2);
        const double a = figures[i];
        s11 += h1 * h1;
        s12 += h1 * h2;
        s22 += h2 * h2;
        s1a += h1 * a;
        s2a += h2 * a;
        saa += a * a;
    }
    if (saa / double(n) < VehicleFrame::kLeastMotionG * VehicleFrame::kLeastMotionG)
        return std::nullopt;
    // A little ridge keeps the solution where the readings vary along one direction only (a
    // drive without turns): the other component then stays near zero.
    const double ridge = 1e-3 * (s11 + s22) + 1e-12;
    s11 += ridge;
    s22 += ridge;
    const double det = s11 * s22 - s12 * s12;
    if (!(det > 0))
        return std::nullopt;
    const double w1 = (s22 * s1a - s12 * s2a) / det;
    const double w2 = (s11 * s2a - s12 * s1a) / det;
    Agreement agreement;
    agreement.direction = (e1 * w1 + e2 * w2).unit();
    double sdd = 0, sda = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = readings[i].dot(agreement.direction);
        sdd += d * d;
        sda += d * figures[i];
    }
    agreement.correlation = sdd > 0 ? sda / std::sqrt(sdd * saa) : 0;
    return agreement;
}

// How well the readings along one direction follow the GPS figures (a correlation), or
// nothing when there are too few or too small.
std::optional<double> correlationAlong(const std::vector<Vector3>& readings,
                                       const std::vector<double>& figures, const Vector3& direction) {
    const std::size_t n = figures.size();
    if (n < VehicleFrame::kLeastIntervals)
        return std::nullopt;
    double sdd = 0, sda = 0, saa = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = readings[i].dot(direction);
        sdd += d * d;
        sda += d * figures[i];
        saa += figures[i] * figures[i];
    }
    if (saa / double(n) < VehicleFrame::kLeastMotionG * VehicleFrame::kLeastMotionG || !(sdd > 0))
        return std::nullopt;
    return sda / std::sqrt(sdd * saa);
}

// The sensor's mean reading over each GPS interval beside the GPS figures of that interval:
// forward acceleration always, acceleration to the right where the course tells it.
struct IntervalPairs {
    std::vector<Vector3> longitudinal_readings;
    std::vector<double> longitudinal_g;
    std::vector<Vector3> lateral_readings;
    std::vector<double> lateral_g;
};

IntervalPairs pairsFor(const GpsMotion& motion, const std::vector<std::optional<Vector3>>& means) {
    IntervalPairs pairs;
    const std::vector<MotionInterval>& intervals = motion.intervals();
    for (std::size_t k = 0; k < intervals.size(); ++k) {
        if (!means[k])
            continue;
        pairs.longitudinal_readings.push_back(*means[k]);
        pairs.longitudinal_g.push_back(intervals[k].longitudinal_g);
        if (intervals[k].lateral_g) {
            pairs.lateral_readings.push_back(*means[k]);
            pairs.lateral_g.push_back(*intervals[k].lateral_g);
        }
    }
    return pairs;
}

} // namespace

VehicleFrame VehicleFrame::estimate(const std::vector<AccelerationSample>& samples, const GpsMotion& motion,
                                    const AxisConvention& convention) {
    VehicleFrame frame;
    std::vector<double> xs, ys, zs;
    xs.reserve(samples.size());
    ys.reserve(samples.size());
    zs.reserve(samples.size());
    for (const AccelerationSample& s : samples) {
        if (!AccelerationEventFinder::usable(s))
            continue;
        xs.push_back(s.x_g);
        ys.push_back(s.y_g);
        zs.push_back(s.z_g);
    }
    // The median of each axis: the long-term level, which braking, turns and knocks (short
    // and rare against a recording's length) do not move.
    frame.level = {median(std::move(xs)), median(std::move(ys)), median(std::move(zs))};
    if (frame.level.length() >= kLeastGravityG) {
        frame.up = frame.level.unit();
        frame.up_from = FrameEvidence::Recording;
    } else {
        frame.up = convention.up.unit();
    }

    // A basis of the level plane: the convention's forward laid into it (or its right, for
    // a sensor whose forward axis stands upright).
    Vector3 e1 = across(convention.forward.unit(), frame.up);
    if (e1.length() < 0.3)
        e1 = across(convention.right.unit(), frame.up);
    e1 = e1.unit();
    const Vector3 e2 = frame.up.cross(e1).unit();
    frame.forward = e1;

    const WindowMeans means(samples, frame.level);
    std::vector<IntervalPairs> pairs;
    std::optional<Agreement> best;
    for (const std::int64_t lag_ms : kReceiverLagsMs) {
        pairs.push_back(pairsFor(motion, means.over(motion.intervals(), lag_ms)));
        const std::optional<Agreement> fit =
            fitInPlane(pairs.back().longitudinal_readings, pairs.back().longitudinal_g, e1, e2);
        if (fit && (!best || fit->correlation > best->correlation))
            best = fit;
    }
    if (best && best->correlation >= kLeastAgreement) {
        frame.forward = best->direction;
        frame.forward_from = FrameEvidence::Recording;
        frame.forward_agreement = best->correlation;
    } else if (best) {
        frame.forward_agreement = best->correlation;
    }

    // Right lies across forward and up; which way, the course's changes tell, else the
    // convention's hand.
    frame.right = (frame.forward.cross(frame.up) * -convention.handedness()).unit();
    std::optional<double> lateral;
    for (const IntervalPairs& lagged : pairs) {
        const std::optional<double> c =
            correlationAlong(lagged.lateral_readings, lagged.lateral_g, frame.right);
        if (c && (!lateral || std::abs(*c) > std::abs(*lateral)))
            lateral = c;
    }
    if (lateral && std::abs(*lateral) >= kLeastAgreement) {
        if (*lateral < 0)
            frame.right = -frame.right;
        frame.right_from = FrameEvidence::Recording;
    }
    return frame;
}

} // namespace trevano
