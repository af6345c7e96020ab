/*
 * Finds stretches of a time series at or above a threshold, and estimates a spread that rare
 * outliers do not move. find makes one pass and keeps the run it is building as runs.back().
 */
#include "core/events/ThresholdRuns.h"

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {

// Reorders its argument in place and takes index size/2, the upper middle for an even count;
// robustSigma only calls it with a non-empty vector.
double medianOf(std::vector<double>& values) {
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

std::vector<ThresholdRun> ThresholdRuns::find(const std::vector<std::uint32_t>& times_ms,
                                              const std::vector<double>& values, double threshold,
                                              std::uint32_t merge_gap_ms, std::uint32_t break_gap_ms) {
    std::vector<ThresholdRun> runs;
    const std::size_t n = std::min(times_ms.size(), values.size());
    bool open = false;
    // Whether the data broke (a gap longer than break_gap_ms) since the last run ended.
    bool broken_since = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && times_ms[i] - times_ms[i - 1] > break_gap_ms) {
            open = false;
            broken_since = true;
        }
        // The negation makes a NaN value count as below the threshold too, which ends the open
        // run.
        if (!(values[i] >= threshold)) {
            open = false;
            continue;
        }
        if (open) {
            ThresholdRun& run = runs.back();
            run.last = i;
            // The strict comparison keeps the earliest of equal highest values as the peak.
            if (values[i] > values[run.peak])
                run.peak = i;
            continue;
        }
        // A new stretch joins the last run only if no break came since. With threshold 1 and a
        // merge gap of 3000, values 2, 0, 0, 2 at 0, 1000, 2000 and 3000 ms make one run from
        // index 0 to 3.
        if (!runs.empty() && !broken_since && times_ms[i] - times_ms[runs.back().last] <= merge_gap_ms) {
            ThresholdRun& run = runs.back();
            run.last = i;
            if (values[i] > values[run.peak])
                run.peak = i;
        } else {
            runs.push_back({i, i, i});
        }
        open = true;
        broken_since = false;
    }
    return runs;
}

double ThresholdRuns::robustSigma(const std::vector<double>& values) {
    std::vector<double> finite;
    finite.reserve(values.size());
    for (const double v : values)
        if (std::isfinite(v))
            finite.push_back(v);
    if (finite.empty())
        return 0;
    const double centre = medianOf(finite);
    for (double& v : finite)
        v = std::abs(v - centre);
    // Values 1, 2, 3, 4 and 100 give median 3, deviations 2, 1, 0, 1 and 97, their median 1, and a
    // sigma of 1.4826.
    return 1.4826 * medianOf(finite);
}

} // namespace trevano
