#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trevano {

// A stretch of a time series at or above a threshold: the indices of its first, last and
// highest points.
struct ThresholdRun {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t peak = 0;
};

// Finds where a time series (values at times, in time order) reaches a threshold: each
// stretch of consecutive points at or above it is a run; a run ends where two points lie
// more than break_gap_ms apart (the data stops there), and runs at most merge_gap_ms apart
// become one.
class ThresholdRuns {
public:
    static std::vector<ThresholdRun> find(const std::vector<std::uint32_t>& times_ms,
                                          const std::vector<double>& values, double threshold,
                                          std::uint32_t merge_gap_ms, std::uint32_t break_gap_ms);

    // A robust standard deviation: 1.4826 times the median absolute deviation from the
    // median, which the rare large values of events do not move. 0 for no values.
    static double robustSigma(const std::vector<double>& values);
};

} // namespace trevano
