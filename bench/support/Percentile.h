#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace trevano::bench {

// The value at fraction (0.5 the median, 0.95 the 95th percentile, 1 the largest) of the
// measured values, by nearest rank; 0 when there are none.
inline double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(fraction * double(values.size() - 1) + 0.5))];
}

} // namespace trevano::bench
