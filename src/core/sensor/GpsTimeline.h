#pragma once

#include "core/sensor/GpsInfo.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trevano {

// The GPS fix to show for each whole second of a recording, however long. An entry refers
// to a record of the GPS list (valid or not) or to the placeholder (status 'A', position
// 0, empty texts) for seconds before the first fix.
//
// Records are placed in list order at their second (time_ms div 1000), or at the next one
// when their second is already taken. Each second without a record of its own shows the
// most recent earlier record; so do all seconds after the last placed one.
//
// Only the seconds that receive a record are stored, so the timeline's size follows the
// number of GPS records, not the recording's length or the times a file claims.
class GpsTimeline {
public:
    static constexpr std::int32_t kPlaceholder = -1;

    void build(const GpsList& gps);
    void clear(); // every second shows the placeholder

    // Index into the GPS list the timeline was built from, or kPlaceholder.
    std::int32_t recordIndex(std::size_t second) const;
    bool isFilled(std::size_t second) const { return recordIndex(second) != kPlaceholder; }
    // The record for a second: from gps (the list the timeline was built from) or the placeholder.
    const GpsInfo& at(std::size_t second, const GpsList& gps) const;
    // One past the last second that received a record of its own (0 when none did): from
    // there on every second shows the same record.
    std::size_t placedSeconds() const;

    static const GpsInfo& placeholder();

private:
    struct Entry {
        std::uint32_t second = 0;
        std::int32_t index = kPlaceholder;
    };
    std::vector<Entry> m_entries; // in ascending seconds
};

} // namespace trevano
