#include "core/sensor/GpsTimeline.h"

#include <algorithm>
#include <limits>
#include <map>

namespace trevano {

void GpsTimeline::clear() {
    m_entries.clear();
}

const GpsInfo& GpsTimeline::placeholder() {
    static const GpsInfo record = [] {
        GpsInfo info;
        info.status = GpsInfo::kValidFix;
        return info;
    }();
    return record;
}

void GpsTimeline::build(const GpsList& gps) {
    clear();
    // Seconds taken so far; a record whose second is taken moves on by one and takes that
    // second even when it is taken too (the later record wins).
    std::map<std::uint32_t, std::int32_t> placed;
    const std::size_t records =
        std::min<std::size_t>(gps.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
    for (std::size_t i = 0; i < records; ++i) {
        std::uint32_t second = gps[i].time_ms / 1000; // at most 4 294 967: one more still fits
        if (placed.count(second) != 0)
            ++second;
        placed[second] = static_cast<std::int32_t>(i);
    }
    m_entries.reserve(placed.size());
    for (const auto& [second, index] : placed)
        m_entries.push_back(Entry{second, index});
}

std::int32_t GpsTimeline::recordIndex(std::size_t second) const {
    // The last entry at or before the second.
    const auto after = std::upper_bound(m_entries.begin(), m_entries.end(), second,
                                        [](std::size_t s, const Entry& entry) { return s < entry.second; });
    return after == m_entries.begin() ? kPlaceholder : std::prev(after)->index;
}

const GpsInfo& GpsTimeline::at(std::size_t second, const GpsList& gps) const {
    const std::int32_t index = recordIndex(second);
    if (index == kPlaceholder || static_cast<std::size_t>(index) >= gps.size())
        return placeholder();
    return gps[static_cast<std::size_t>(index)];
}

std::size_t GpsTimeline::placedSeconds() const {
    return m_entries.empty() ? 0 : std::size_t(m_entries.back().second) + 1;
}

} // namespace trevano
