#pragma once

#include <QString>

#include <cstdint>

namespace trevano {

// Play times as the viewer shows them, and the whole-second rules the progress bar
// and the end detection are built on.
class PlayTime {
public:
    // "hh:mm:ss", two digits each; hours are not wrapped.
    static QString format(std::uint32_t time_ms);
    // The duration rounded down to a whole second, in ms: the progress bar's maximum.
    static std::uint32_t wholeSecondsMs(std::uint32_t duration_ms) { return duration_ms / 1000 * 1000; }
    // Whole seconds of a position (0 for 0 or below).
    static std::int32_t seconds(std::int64_t time_ms) { return time_ms <= 0 ? 0 : static_cast<std::int32_t>(time_ms / 1000); }
    // Duration in tenths of a second, counting whole seconds only.
    static std::uint32_t durationTicks(std::uint32_t duration_ms) { return wholeSecondsMs(duration_ms) / 100; }
};

} // namespace trevano
