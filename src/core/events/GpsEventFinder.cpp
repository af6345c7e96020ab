/*
 * Finds stops, GPS outages, speeding, and braking and acceleration from the GPS speed, all from
 * what a GpsMotion gives. stops and outages scan the fixes directly; speeding and speedChanges
 * build time and value series and let ThresholdRuns::find group the values above a threshold into
 * runs with first, last and peak indices. Stop and speeding edges are moved from fix times to the
 * interpolated moment the speed crossed the threshold, so an event's length does not depend on the
 * fix interval.
 */
#include "core/events/GpsEventFinder.h"

#include "core/events/GpsMotion.h"
#include "core/events/ThresholdRuns.h"
#include "core/places/EarthDistance.h"

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {

constexpr double kMpsPerKmh = GpsFix::kMetresPerSecondPerKmh;

// A fix without a speed reads as 0 km/h here; the callers that care test speed_mps first.
double kmh(const MotionFix& fix) {
    return fix.speed_mps.value_or(0) / kMpsPerKmh;
}

// When the speed passed `limit_kmh` between fixes a and b (close enough to tell), else the
// time of `fallback`.
std::uint32_t crossing(const MotionFix& a, const MotionFix& b, double limit_kmh, const MotionFix& fallback) {
    // Interpolation needs both speeds and fixes at most kLongestIntervalMs apart; across a longer
    // gap the speed in between is unknown, so the fallback fix's time stands.
    if (b.time_ms - a.time_ms > GpsMotion::kLongestIntervalMs || !a.speed_mps || !b.speed_mps)
        return fallback.time_ms;
    const double va = kmh(a);
    const double vb = kmh(b);
    // A positive product means both speeds lie on one side of the limit, so there was no crossing;
    // equal speeds would divide by zero. A speed exactly at the limit gives 0 and is interpolated.
    if ((va - limit_kmh) * (vb - limit_kmh) > 0 || va == vb)
        return fallback.time_ms;
    // Fixes at 10000 ms with 2 km/h and 12000 ms with 6 km/h and a limit of 3 km/h give f = 0.25,
    // so 10500 ms; the clamp keeps the result between the two fixes.
    const double f = std::clamp((limit_kmh - va) / (vb - va), 0.0, 1.0);
    return a.time_ms + std::uint32_t(std::lround(f * double(b.time_ms - a.time_ms)));
}

EventPosition positionOf(const MotionFix& fix) {
    return {fix.latitude_deg, fix.longitude_deg};
}

double speedInUnit(double speed_kmh, SpeedUnit unit) {
    return unit == SpeedUnit::KilometresPerHour ? speed_kmh : speed_kmh / SensorUnits::kKilometresPerMile;
}

} // namespace

std::vector<DrivingEvent> GpsEventFinder::stops(const GpsMotion& motion,
                                                const EventDetectionSettings& settings) {
    std::vector<DrivingEvent> events;
    const std::vector<MotionFix>& fixes = motion.fixes();
    // A fix without a speed is never slow, so it ends a stop.
    const auto slow = [&](const MotionFix& f) { return f.speed_mps && kmh(f) < settings.stop_speed_kmh; };
    std::size_t i = 0;
    while (i < fixes.size()) {
        if (!slow(fixes[i])) {
            ++i;
            continue;
        }
        const std::size_t first = i;
        std::size_t last = i;
        while (last + 1 < fixes.size() && slow(fixes[last + 1])) {
            const MotionFix& a = fixes[last];
            const MotionFix& b = fixes[last + 1];
            // Two slow fixes stay in one stop when they are at most kLongestIntervalMs apart, or,
            // across a longer gap, when the car moved at most kStopDriftM between them; a long gap
            // with a change of place splits the stop.
            const bool close = b.time_ms - a.time_ms <= GpsMotion::kLongestIntervalMs ||
                               EarthDistance::metres(a.latitude_deg, a.longitude_deg, b.latitude_deg,
                                                     b.longitude_deg) <= kStopDriftM;
            if (!close)
                break;
            ++last;
        }
        // i moves past the whole run before the length test, so a run too short to count is
        // skipped without being scanned again.
        i = last + 1;
        // The first fix of the recording has nothing before it, so the stop starts at its own
        // time; the same holds for the last fix at the end.
        const std::uint32_t start_ms =
            first > 0 ? crossing(fixes[first - 1], fixes[first], settings.stop_speed_kmh, fixes[first])
                      : fixes[first].time_ms;
        const std::uint32_t end_ms = last + 1 < fixes.size() ? crossing(fixes[last], fixes[last + 1],
                                                                        settings.stop_speed_kmh, fixes[last])
                                                             : fixes[last].time_ms;
        // The first test keeps the unsigned difference from wrapping; with the default 60000 ms, a
        // stop from 0 to 59999 ms is dropped.
        if (end_ms < start_ms || end_ms - start_ms < settings.stop_min_ms)
            continue;
        DrivingEvent event;
        event.kind = DrivingEventKind::Stop;
        event.start_ms = start_ms;
        event.end_ms = end_ms;
        event.peak_ms = start_ms;
        // The stop's length in seconds: 90000 ms gives 90.
        event.peak = (end_ms - start_ms) / 1000.0;
        event.unit = EventPeakUnit::Seconds;
        event.measurement = EventMeasurement::GpsFixes;
        // Where the car stood: a fix from the middle of the stop, clear of the creeping at
        // either end.
        event.position = positionOf(fixes[first + (last - first) / 2]);
        events.push_back(event);
    }
    return events;
}

std::vector<DrivingEvent> GpsEventFinder::outages(const GpsMotion& motion,
                                                  const EventDetectionSettings& settings) {
    std::vector<DrivingEvent> events;
    const std::vector<MotionFix>& fixes = motion.fixes();
    const std::vector<std::uint32_t>& not_valid = motion.notValidTimes();
    const auto moving = [&](const MotionFix& f) { return f.speed_mps && kmh(f) >= settings.stop_speed_kmh; };
    // Each pair of neighbouring valid fixes is a possible gap; both must show movement, so losing
    // the fix while parked is never an outage.
    for (std::size_t i = 1; i < fixes.size(); ++i) {
        const MotionFix& before = fixes[i - 1];
        const MotionFix& after = fixes[i];
        if (!moving(before) || !moving(after))
            continue;
        // The fix was lost when the receiver first reported it without a position, or
        // when its next fix was due.
        std::uint32_t lost_ms = before.time_ms + motion.fixIntervalMs();
        // upper_bound needs notValidTimes in ascending order; it finds the first report without a
        // position strictly after the fix before, used only if it came before the next fix.
        const auto first_not_valid = std::upper_bound(not_valid.begin(), not_valid.end(), before.time_ms);
        if (first_not_valid != not_valid.end() && *first_not_valid < after.time_ms)
            lost_ms = *first_not_valid;
        // With a fix at 1000 ms, a 1000 ms fix interval, the next fix at 15000 ms and no report
        // between, the fix was lost at 2000 ms and the 13 s outage counts against the 10 s
        // default; a gap no longer than the fix interval makes lost_ms reach after.time_ms and is
        // skipped.
        if (lost_ms >= after.time_ms || after.time_ms - lost_ms < settings.gps_lost_min_ms)
            continue;
        DrivingEvent event;
        event.kind = DrivingEventKind::GpsLost;
        event.start_ms = lost_ms;
        event.end_ms = after.time_ms;
        event.peak_ms = lost_ms;
        event.peak = (after.time_ms - lost_ms) / 1000.0;
        event.unit = EventPeakUnit::Seconds;
        event.measurement = EventMeasurement::GpsFixes;
        // Where the fix was lost: the last position known before it.
        event.position = positionOf(before);
        events.push_back(event);
    }
    return events;
}

std::vector<DrivingEvent> GpsEventFinder::speeding(const GpsMotion& motion,
                                                   const EventDetectionSettings& settings) {
    std::vector<DrivingEvent> events;
    if (!settings.speed_limit)
        return events;
    // The fixes are compared in km/h, so a limit in mph is converted: 60 mph is about 96.56 km/h.
    const double limit_kmh = settings.speed_unit == SpeedUnit::KilometresPerHour
                                 ? *settings.speed_limit
                                 : *settings.speed_limit * SensorUnits::kKilometresPerMile;
    const std::vector<MotionFix>& fixes = motion.fixes();
    std::vector<std::uint32_t> times;
    std::vector<double> speeds;
    std::vector<std::size_t> index; // of each point in fixes
    // Fixes without a speed are left out of the series; index maps each series point back to its
    // fix.
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        if (!fixes[i].speed_mps)
            continue;
        times.push_back(fixes[i].time_ms);
        speeds.push_back(kmh(fixes[i]));
        index.push_back(i);
    }
    // Strictly above the limit: nudge the threshold past it.
    const double above = std::nextafter(limit_kmh, INFINITY);
    for (const ThresholdRun& run :
         ThresholdRuns::find(times, speeds, above, kSpeedingMergeMs, GpsMotion::kLongestIntervalMs)) {
        // The run's indices point into the series, not into fixes, hence index[].
        const std::size_t first = index[run.first];
        const std::size_t last = index[run.last];
        DrivingEvent event;
        event.kind = DrivingEventKind::Speeding;
        event.start_ms = first > 0 ? crossing(fixes[first - 1], fixes[first], limit_kmh, fixes[first])
                                   : fixes[first].time_ms;
        event.end_ms = last + 1 < fixes.size()
                           ? crossing(fixes[last], fixes[last + 1], limit_kmh, fixes[last])
                           : fixes[last].time_ms;
        event.peak_ms = times[run.peak];
        // The peak goes back into the user's unit: 100 km/h under a limit set in mph is reported
        // as about 62.1 mph.
        event.peak = speedInUnit(speeds[run.peak], settings.speed_unit);
        event.unit = settings.speed_unit == SpeedUnit::KilometresPerHour ? EventPeakUnit::KilometresPerHour
                                                                         : EventPeakUnit::MilesPerHour;
        event.measurement = EventMeasurement::GpsFixes;
        event.position = positionOf(fixes[index[run.peak]]);
        events.push_back(event);
    }
    return events;
}

std::vector<DrivingEvent> GpsEventFinder::speedChanges(const GpsMotion& motion,
                                                       const EventDetectionSettings& settings) {
    std::vector<DrivingEvent> events;
    const std::vector<MotionInterval>& intervals = motion.intervals();
    if (intervals.empty())
        return events;
    // Each interval stands at its start; intervals that do not follow each other are a gap.
    std::vector<std::uint32_t> times;
    std::vector<double> gains;
    std::vector<double> losses;
    for (const MotionInterval& interval : intervals) {
        times.push_back(interval.from_ms);
        gains.push_back(interval.longitudinal_g);
        // Braking is turned into positive losses so one above-threshold search finds both kinds: a
        // deceleration with longitudinal_g -0.4 gives a loss of 0.4.
        losses.push_back(-interval.longitudinal_g);
    }
    // One noise floor, from the gains, serves both kinds; each threshold is the larger of the
    // user's and the floor, so a sigma of 0.1 with the default factor 5 gives 0.5 g, overriding
    // 0.35 for braking.
    const double floor = settings.noise_factor * ThresholdRuns::robustSigma(gains);
    const struct {
        DrivingEventKind kind;
        const std::vector<double>& values;
        double threshold_g;
    } series[] = {
        {DrivingEventKind::HarshBraking, losses, std::max(settings.harsh_braking_g, floor)},
        {DrivingEventKind::HarshAcceleration, gains, std::max(settings.harsh_acceleration_g, floor)},
    };
    for (const auto& s : series) {
        for (const ThresholdRun& run : ThresholdRuns::find(
                 times, s.values, s.threshold_g, settings.merge_gap_ms, GpsMotion::kLongestIntervalMs)) {
            DrivingEvent event;
            event.kind = s.kind;
            // The event spans from the first interval's start to the last interval's end.
            event.start_ms = intervals[run.first].from_ms;
            event.end_ms = intervals[run.last].to_ms;
            const MotionInterval& peak = intervals[run.peak];
            // The peak stands at the middle of its interval: 4000 to 5000 ms gives 4500 ms.
            event.peak_ms = peak.from_ms + (peak.to_ms - peak.from_ms) / 2;
            event.peak = s.values[run.peak];
            event.unit = EventPeakUnit::G;
            event.measurement = EventMeasurement::GpsSpeed;
            // The position comes from the motion at the peak time.
            event.position = motion.positionAt(event.peak_ms);
            events.push_back(event);
        }
    }
    return events;
}

} // namespace trevano
