#pragma once

#include "core/events/DrivingEvent.h"

#include <array>
#include <cstddef>

namespace trevano {

// How many events of each kind a recording holds, as the library keeps them.
struct DrivingEventCounts {
    static constexpr std::size_t kKinds = std::size_t(DrivingEventKind::GpsLost) + 1;
    std::array<int, kKinds> by_kind{};

    int of(DrivingEventKind kind) const { return by_kind[std::size_t(kind)]; }
    void add(DrivingEventKind kind, int count = 1) { by_kind[std::size_t(kind)] += count; }
    int total() const {
        int sum = 0;
        for (const int count : by_kind)
            sum += count;
        return sum;
    }
    bool operator==(const DrivingEventCounts&) const = default;
};

} // namespace trevano
