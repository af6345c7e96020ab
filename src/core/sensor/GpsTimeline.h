#pragma once

#include "core/sensor/GpsInfo.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace trevano {

// The GPS fix to show for each whole second of a recording (0 to 210). An entry refers to
// a record of the GPS list (valid or not) or to the placeholder (status 'A', position 0,
// empty texts) for seconds before the first fix.
//
// Records are placed in list order at their second (time_ms div 1000), or at the next one
// when their second is already taken; a record that would land at 211 or later has no
// entry. Each empty second then shows the most recent earlier record.
class GpsTimeline {
public:
    static constexpr std::size_t kSeconds = 211;
    static constexpr std::int32_t kPlaceholder = -1;

    GpsTimeline();

    void build(const GpsList& gps);
    void clear(); // every second shows the placeholder

    // Index into the GPS list the timeline was built from, or kPlaceholder.
    std::int32_t recordIndex(std::size_t second) const { return m_entries[second]; }
    bool isFilled(std::size_t second) const { return m_entries[second] != kPlaceholder; }
    // The record for a second: from gps (the list the timeline was built from) or the placeholder.
    const GpsInfo& at(std::size_t second, const GpsList& gps) const;

    static const GpsInfo& placeholder();

private:
    std::array<std::int32_t, kSeconds> m_entries;
};

} // namespace trevano
