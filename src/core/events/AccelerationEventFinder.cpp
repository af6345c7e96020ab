#include "core/events/AccelerationEventFinder.h"

#include "core/events/GpsMotion.h"
#include "core/events/ThresholdRuns.h"

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {

// The centred moving average of values over window_ms (points within half of it either
// side, the point itself included), and the mean number of points each average took.
std::vector<double> movingAverage(const std::vector<std::uint32_t>& times, const std::vector<double>& values,
                                  std::uint32_t window_ms, double* mean_count = nullptr) {
    const std::size_t n = values.size();
    std::vector<double> averages(n);
    const std::int64_t half = window_ms / 2;
    std::size_t lo = 0;
    std::size_t hi = 0; // one past the last point in the window
    double sum = 0;
    double counts = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t t = times[i];
        while (hi < n && std::int64_t(times[hi]) <= t + half)
            sum += values[hi++];
        while (lo < hi && std::int64_t(times[lo]) < t - half)
            sum -= values[lo++];
        const auto count = double(hi - lo);
        averages[i] = sum / count;
        counts += count;
    }
    if (mean_count)
        *mean_count = n ? counts / double(n) : 0;
    return averages;
}

// How much noise remains in a moving average: the spread of what the average removed,
// divided down by the points it averages. For an average over too few points to tell,
// the spread of the averaged series itself.
double noiseAfterAverage(const std::vector<double>& raw, const std::vector<double>& averaged,
                         double mean_count) {
    if (mean_count < 3)
        return ThresholdRuns::robustSigma(averaged);
    std::vector<double> residual(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        residual[i] = raw[i] - averaged[i];
    return ThresholdRuns::robustSigma(residual) / std::sqrt(mean_count - 1);
}

struct Series {
    DrivingEventKind kind;
    std::vector<double> values;
    double threshold_g;
};

} // namespace

bool AccelerationEventFinder::moves(const std::vector<AccelerationSample>& samples) {
    std::size_t count = 0;
    double low[3] = {INFINITY, INFINITY, INFINITY};
    double high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const AccelerationSample& s : samples) {
        if (!usable(s))
            continue;
        const double v[3] = {s.x_g, s.y_g, s.z_g};
        ++count;
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], v[k]);
            high[k] = std::max(high[k], v[k]);
        }
    }
    if (count < kLeastSamples)
        return false;
    for (int k = 0; k < 3; ++k)
        if (high[k] - low[k] > kLeastRangeG)
            return true;
    return false;
}

std::vector<DrivingEvent> AccelerationEventFinder::find(const std::vector<AccelerationSample>& samples,
                                                        const VehicleFrame& frame, const GpsMotion& motion,
                                                        const EventDetectionSettings& settings) {
    std::vector<std::uint32_t> times;
    std::vector<double> forward, right, up;
    times.reserve(samples.size());
    forward.reserve(samples.size());
    right.reserve(samples.size());
    up.reserve(samples.size());
    for (const AccelerationSample& s : samples) {
        if (!usable(s))
            continue;
        const Vector3 d = frame.deviation(s);
        times.push_back(s.time_ms);
        forward.push_back(d.dot(frame.forward));
        right.push_back(d.dot(frame.right));
        up.push_back(d.dot(frame.up));
    }
    if (times.empty())
        return {};

    double forward_count = 0;
    double right_count = 0;
    const std::vector<double> forward_f =
        movingAverage(times, forward, settings.low_pass_window_ms, &forward_count);
    const std::vector<double> right_f =
        movingAverage(times, right, settings.low_pass_window_ms, &right_count);
    const std::vector<double> up_trend = movingAverage(times, up, kVerticalTrendWindowMs);
    std::vector<double> up_spikes(up.size());
    for (std::size_t i = 0; i < up.size(); ++i)
        up_spikes[i] = std::abs(up[i] - up_trend[i]);

    const double forward_floor = settings.noise_factor * noiseAfterAverage(forward, forward_f, forward_count);
    const double right_floor = settings.noise_factor * noiseAfterAverage(right, right_f, right_count);
    std::vector<double> up_signed(up.size());
    for (std::size_t i = 0; i < up.size(); ++i)
        up_signed[i] = up[i] - up_trend[i];
    const double up_floor = settings.noise_factor * ThresholdRuns::robustSigma(up_signed);

    std::vector<double> braking(forward_f.size());
    std::vector<double> left(right_f.size());
    for (std::size_t i = 0; i < forward_f.size(); ++i) {
        braking[i] = -forward_f[i];
        left[i] = -right_f[i];
    }
    const Series series[] = {
        {DrivingEventKind::HarshBraking, std::move(braking),
         std::max(settings.harsh_braking_g, forward_floor)},
        {DrivingEventKind::HarshAcceleration, forward_f,
         std::max(settings.harsh_acceleration_g, forward_floor)},
        {DrivingEventKind::SharpTurnLeft, std::move(left), std::max(settings.sharp_turn_g, right_floor)},
        {DrivingEventKind::SharpTurnRight, right_f, std::max(settings.sharp_turn_g, right_floor)},
        {DrivingEventKind::Jolt, std::move(up_spikes), std::max(settings.jolt_g, up_floor)},
    };

    std::vector<DrivingEvent> events;
    for (const Series& s : series) {
        for (const ThresholdRun& run :
             ThresholdRuns::find(times, s.values, s.threshold_g, settings.merge_gap_ms, kBreakGapMs)) {
            DrivingEvent event;
            event.kind = s.kind;
            event.start_ms = times[run.first];
            event.end_ms = times[run.last];
            event.peak_ms = times[run.peak];
            event.peak = s.values[run.peak];
            event.unit = EventPeakUnit::G;
            event.measurement = EventMeasurement::Accelerometer;
            event.position = motion.positionAt(event.peak_ms);
            events.push_back(event);
        }
    }
    return events;
}

} // namespace trevano
