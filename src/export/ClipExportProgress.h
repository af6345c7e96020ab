#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace trevano {

// Told how far an export has come, from the thread that exports (a viewer hands it on
// through a queued signal). done_ms of total_ms of the clip's timeline are written.
using ClipProgressReport = std::function<void(std::uint32_t done_ms, std::uint32_t total_ms)>;

// Set from any thread to stop an export; it stops within a frame or so and removes
// everything it wrote.
using ClipCancelFlag = std::atomic<bool>;

} // namespace trevano
