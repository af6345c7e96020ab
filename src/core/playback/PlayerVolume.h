#pragma once

#include <cstdint>

namespace trevano {

// The main player's sound level: the volume bar's position, its percent, and the
// player volume word (high 16 bits 0xFFFF, low 16 bits the level; all bits set = full).
class PlayerVolume {
public:
    static constexpr std::uint32_t kHighBits = 0xFFFF0000u;
    static constexpr int kMaximumLevel = 65535;

    // Bar positions 0..10 to percent; above 98 (other than 100) counts as full, below 0 as none.
    static int percentFromBarPosition(int position);
    // Level = 65535 / 100 × percent, rounded to nearest with halves to the even neighbour.
    static int levelFromPercent(int percent);
    static std::uint32_t playerVolumeFromPercent(int percent) {
        return kHighBits | static_cast<std::uint32_t>(levelFromPercent(percent));
    }
};

} // namespace trevano
