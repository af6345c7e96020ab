#pragma once

#include <cstdint>

namespace trevano {

// What a view's player measured of its own playing since its start, for benchmarks and tests.
// The renderer counts the pictures; the sound stage, where there is one, the sound.
struct PlaybackStatistics {
    std::uint64_t frames_shown = 0;
    std::uint64_t frames_dropped = 0; // late pictures skipped during playback
    // Of those, the ones dropped because the renderer's thread woke more than a picture
    // interval after it asked to: the system did not run it in time.
    std::uint64_t frames_dropped_after_late_wakeup = 0;
    // Sound handed to the output device, in playing time: zero without a device, for
    // a view that plays silently, and while the speed is not 100 % (the sound is muted then).
    std::int64_t sound_written_us = 0;
};

} // namespace trevano
