#include "core/sensor/GpsTimeline.h"

namespace trevano {

GpsTimeline::GpsTimeline() {
    clear();
}

void GpsTimeline::clear() {
    m_entries.fill(kPlaceholder);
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
    for (std::size_t i = 0; i < gps.size() && i <= static_cast<std::size_t>(INT32_MAX); ++i) {
        std::size_t second = gps[i].time_ms / 1000;
        if (second >= kSeconds)
            continue;
        if (m_entries[second] != kPlaceholder)
            ++second; // the second is taken: the later record moves on by one
        if (second >= kSeconds)
            continue;
        m_entries[second] = static_cast<std::int32_t>(i);
    }
    std::int32_t last = kPlaceholder;
    for (auto& entry : m_entries) {
        if (entry != kPlaceholder)
            last = entry;
        else
            entry = last;
    }
}

const GpsInfo& GpsTimeline::at(std::size_t second, const GpsList& gps) const {
    const std::int32_t index = second < kSeconds ? m_entries[second] : kPlaceholder;
    if (index == kPlaceholder || static_cast<std::size_t>(index) >= gps.size())
        return placeholder();
    return gps[static_cast<std::size_t>(index)];
}

} // namespace trevano
