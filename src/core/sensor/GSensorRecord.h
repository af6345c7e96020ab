#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace trevano {

// One decoded 'M' sample.
struct GSensorRecord {
    std::uint32_t time_ms = 0; // the sample's start, ms from the recording's start
    float gx = 0;              // acceleration per axis in g
    float gy = 0;
    float gz = 0;
    std::array<std::uint8_t, 12> raw{}; // sample bytes 4 to 15, not interpreted
};

using GSensorList = std::vector<GSensorRecord>;

} // namespace trevano
