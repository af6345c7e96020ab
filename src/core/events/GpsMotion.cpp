/*
 * Turns a recording's raw GPS fixes into the motion the event finders read. The constructor does
 * all the work in a fixed order. It sets invalid or off-globe fixes aside by their time, then
 * sorts the rest and drops repeated moments. It takes the median fix spacing and fills missing
 * speeds and courses from neighbouring positions. Only then does it form intervals of forward and
 * sideways acceleration between close fixes. positionAt later answers queries from the finished,
 * time-ordered fixes by binary search, interpolating or falling back to a near fix.
 */
#include "core/events/GpsMotion.h"

#include "core/places/EarthDistance.h"
#include "core/telemetry/AccelerationSample.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trevano {

namespace {

// A speed from the positions of the fixes around fix i, when they are close enough in time.
std::optional<double> speedFromPositions(const std::vector<MotionFix>& fixes, std::size_t i) {
    // The neighbours on both sides give a central difference. At either end of the list the fix
    // itself stands in for the missing neighbour, so the first and last fixes get a one-sided
    // speed and a lone fix gets none.
    const std::size_t first = i > 0 ? i - 1 : i;
    const std::size_t last = i + 1 < fixes.size() ? i + 1 : i;
    if (first == last)
        return std::nullopt;
    const MotionFix& a = fixes[first];
    const MotionFix& b = fixes[last];
    const std::uint32_t span_ms = b.time_ms - a.time_ms;
    // The two neighbours may span two fix intervals, hence twice kLongestIntervalMs: neighbours at
    // 1000 and 6000 ms (5000 ms apart) still give a speed, but neighbours at 1000 and 6001 ms do
    // not.
    if (span_ms == 0 || span_ms > 2 * GpsMotion::kLongestIntervalMs)
        return std::nullopt;
    return EarthDistance::metres(a.latitude_deg, a.longitude_deg, b.latitude_deg, b.longitude_deg) /
           (span_ms / 1000.0);
}

std::optional<double> courseFromPositions(const std::vector<MotionFix>& fixes, std::size_t i) {
    const std::size_t first = i > 0 ? i - 1 : i;
    const std::size_t last = i + 1 < fixes.size() ? i + 1 : i;
    if (first == last || fixes[last].time_ms - fixes[first].time_ms > 2 * GpsMotion::kLongestIntervalMs)
        return std::nullopt;
    const MotionFix& a = fixes[first];
    const MotionFix& b = fixes[last];
    // A few metres of movement are within a receiver's scatter.
    if (EarthDistance::metres(a.latitude_deg, a.longitude_deg, b.latitude_deg, b.longitude_deg) < 5.0)
        return std::nullopt;
    return EarthDistance::bearingDeg(a.latitude_deg, a.longitude_deg, b.latitude_deg, b.longitude_deg);
}

// The change from one course to another, the short way round: (-180, 180].
double courseChangeDeg(double from_deg, double to_deg) {
    // fmod keeps the sign of its first argument, so the raw change lies in (-360, 360) and one
    // step either way brings it into range. From 350 to 10 gives -340, plus 360 is 20; from 10 to
    // 350 gives 340, minus 360 is -20.
    double change = std::fmod(to_deg - from_deg, 360.0);
    if (change > 180.0)
        change -= 360.0;
    if (change <= -180.0)
        change += 360.0;
    return change;
}

} // namespace

GpsMotion::GpsMotion(const std::vector<GpsFix>& fixes) {
    m_fixes.reserve(fixes.size());
    std::vector<bool> speed_given;
    std::vector<bool> course_given;
    for (const GpsFix& fix : fixes) {
        // A rejected fix leaves no MotionFix, but its time is kept for the outage search.
        if (!fix.isValid() || !GpsFix::isOnTheGlobe(fix.latitude_deg, fix.longitude_deg)) {
            m_not_valid_ms.push_back(fix.time_ms);
            continue;
        }
        MotionFix motion;
        motion.time_ms = fix.time_ms;
        motion.latitude_deg = fix.latitude_deg;
        motion.longitude_deg = fix.longitude_deg;
        // A negative or out-of-range speed is dropped rather than clamped, so the position-based
        // speed below takes its place.
        if (fix.speed_mps && *fix.speed_mps >= 0 && *fix.speed_mps <= kFastestMps)
            motion.speed_mps = fix.speed_mps;
        if (fix.course_deg && std::isfinite(*fix.course_deg))
            motion.course_deg = fix.course_deg;
        m_fixes.push_back(motion);
    }
    // The sort is stable, so among fixes of the same time the one that came first in the input
    // survives the unique step below.
    std::stable_sort(m_fixes.begin(), m_fixes.end(),
                     [](const MotionFix& a, const MotionFix& b) { return a.time_ms < b.time_ms; });
    // Two fixes of one moment (a file that repeats a sentence) are one.
    m_fixes.erase(std::unique(m_fixes.begin(), m_fixes.end(),
                              [](const MotionFix& a, const MotionFix& b) { return a.time_ms == b.time_ms; }),
                  m_fixes.end());

    // The input need not be in time order, so these times are sorted separately, as the fixes are.
    std::sort(m_not_valid_ms.begin(), m_not_valid_ms.end());
    // Three fixes give at least two spans, the fewest a median is taken from; with fewer the
    // interval stays 0.
    if (m_fixes.size() >= 3) {
        std::vector<std::uint32_t> spans;
        spans.reserve(m_fixes.size() - 1);
        for (std::size_t i = 1; i < m_fixes.size(); ++i)
            spans.push_back(m_fixes[i].time_ms - m_fixes[i - 1].time_ms);
        // Index size/2 is the middle for an odd count and the upper middle for an even one. Fixes
        // at 0, 1000, 2000 and 5000 ms give spans 1000, 1000 and 3000 and an interval of 1000. A
        // median above kLongestIntervalMs is capped at it.
        const auto middle = spans.begin() + std::ptrdiff_t(spans.size() / 2);
        std::nth_element(spans.begin(), middle, spans.end());
        m_fix_interval_ms = std::min(*middle, kLongestIntervalMs);
    }

    // What the file does not give comes from the positions, before any of it is used.
    std::vector<MotionFix> derived = m_fixes;
    // Derivations read the untouched m_fixes and write into the copy, so each derived value rests
    // only on positions, never on a neighbour's derived value.
    for (std::size_t i = 0; i < m_fixes.size(); ++i) {
        if (!m_fixes[i].speed_mps)
            derived[i].speed_mps = speedFromPositions(m_fixes, i);
        if (!m_fixes[i].course_deg)
            derived[i].course_deg = courseFromPositions(m_fixes, i);
    }
    m_fixes = std::move(derived);

    for (std::size_t i = 1; i < m_fixes.size(); ++i) {
        const MotionFix& a = m_fixes[i - 1];
        const MotionFix& b = m_fixes[i];
        const std::uint32_t span_ms = b.time_ms - a.time_ms;
        // Intervals are left out, not shortened, where fixes are far apart or a speed is still
        // unknown after derivation, so consecutive intervals need not touch.
        if (span_ms == 0 || span_ms > kLongestIntervalMs || !a.speed_mps || !b.speed_mps)
            continue;
        const double span_s = span_ms / 1000.0;
        MotionInterval interval;
        interval.from_ms = a.time_ms;
        interval.to_ms = b.time_ms;
        // Example: 20 m/s, then 15 m/s one second later, gives -5 m/s², which the division turns
        // into g; negative means braking.
        interval.longitudinal_g =
            (*b.speed_mps - *a.speed_mps) / span_s / AccelerationSample::kMetresPerSecondSquaredPerG;
        // The sideways figure is speed times turn rate and needs a course at both ends. An average
        // of 11 m/s turning 10 degrees (0.1745 rad) in one second gives about 1.92 m/s² before
        // conversion to g.
        if (a.course_deg && b.course_deg && *a.speed_mps >= kLeastCourseSpeedMps &&
            *b.speed_mps >= kLeastCourseSpeedMps) {
            const double turn_rad = courseChangeDeg(*a.course_deg, *b.course_deg) * std::numbers::pi / 180.0;
            const double speed_mps = (*a.speed_mps + *b.speed_mps) / 2;
            interval.lateral_g =
                speed_mps * turn_rad / span_s / AccelerationSample::kMetresPerSecondSquaredPerG;
        }
        m_intervals.push_back(interval);
    }
}

std::optional<EventPosition> GpsMotion::positionAt(std::uint32_t time_ms) const {
    if (m_fixes.empty())
        return std::nullopt;
    // This finds the first fix at or after the moment; the fix before it, if any, is the other
    // candidate.
    const auto after = std::lower_bound(m_fixes.begin(), m_fixes.end(), time_ms,
                                        [](const MotionFix& f, std::uint32_t t) { return f.time_ms < t; });
    if (after != m_fixes.end() && after->time_ms == time_ms)
        return EventPosition{after->latitude_deg, after->longitude_deg};
    // Interpolation needs fixes on both sides, so a moment before the first fix or after the last
    // falls to the nearest-fix rule.
    if (after != m_fixes.begin() && after != m_fixes.end()) {
        const MotionFix& a = *(after - 1);
        const MotionFix& b = *after;
        // Across the 180th meridian the numbers jump: the nearer fix stands for the moment.
        if (b.time_ms - a.time_ms <= kLongestIntervalMs &&
            std::abs(b.longitude_deg - a.longitude_deg) <= 180) {
            // The position is linear in time: fixes at 1000 and 2000 ms and a moment of 1250 ms
            // give f = 0.25, a quarter of the way along.
            const double f = double(time_ms - a.time_ms) / double(b.time_ms - a.time_ms);
            return EventPosition{a.latitude_deg + f * (b.latitude_deg - a.latitude_deg),
                                 a.longitude_deg + f * (b.longitude_deg - a.longitude_deg)};
        }
    }
    const MotionFix* nearest = nullptr;
    std::uint32_t nearest_ms = UINT32_MAX;
    if (after != m_fixes.end()) {
        nearest = &*after;
        nearest_ms = after->time_ms - time_ms;
    }
    // The strict comparison lets the later fix win a tie. Fixes at 1000 and 5000 ms are too far
    // apart to interpolate, so 1800 ms takes the fix at 1000 (800 ms away), while 3000 ms, 2000 ms
    // from both, gets nothing.
    if (after != m_fixes.begin() && time_ms - (after - 1)->time_ms < nearest_ms) {
        nearest = &*(after - 1);
        nearest_ms = time_ms - nearest->time_ms;
    }
    if (nearest && nearest_ms <= kNearestFixMs)
        return EventPosition{nearest->latitude_deg, nearest->longitude_deg};
    return std::nullopt;
}

} // namespace trevano
