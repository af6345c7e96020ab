#include "core/library/RecordingFacts.h"

#include "core/telemetry/Telemetry.h"

#include <algorithm>
#include <limits>

namespace trevano {

RecordingFacts RecordingFacts::of(const Telemetry& telemetry,
                                  const std::vector<std::optional<LibrarySample>>& rows,
                                  const QDateTime& local_start) {
    RecordingFacts facts;
    const auto gps_time = std::find_if(telemetry.fixes.begin(), telemetry.fixes.end(), [](const GpsFix& fix) {
        return fix.isValid() && fix.utc_ms.has_value();
    });
    if (gps_time != telemetry.fixes.end()) {
        facts.start_utc_ms = *gps_time->utc_ms - qint64(gps_time->time_ms);
        facts.time_source = RecordingTimeSource::Gps;
    } else {
        facts.start_utc_ms = local_start.toMSecsSinceEpoch();
    }
    std::uint32_t last_ms = 0;
    double south = 90, north = -90, west = 180, east = -180;
    constexpr double kLowest = -std::numeric_limits<double>::infinity();
    facts.max_g = {kLowest, kLowest, kLowest};
    for (const std::optional<LibrarySample>& row : rows) {
        if (!row)
            continue;
        last_ms = std::max(last_ms, row->time_ms);
        if (row->type == SampleType::Gps) {
            facts.max_speed_mph =
                facts.fix_count == 0 ? row->speed_mph : std::max(facts.max_speed_mph, row->speed_mph);
            ++facts.fix_count;
            south = std::min(south, row->latitude);
            north = std::max(north, row->latitude);
            west = std::min(west, row->longitude);
            east = std::max(east, row->longitude);
        } else {
            ++facts.sample_count;
            facts.max_g[0] = std::max(facts.max_g[0], row->gx);
            facts.max_g[1] = std::max(facts.max_g[1], row->gy);
            facts.max_g[2] = std::max(facts.max_g[2], row->gz);
        }
    }
    if (facts.sample_count == 0)
        facts.max_g = {0, 0, 0};
    if (facts.fix_count > 0)
        facts.bounds = GeoBox{south, west, north, east};
    facts.end_utc_ms = facts.start_utc_ms + qint64(last_ms);
    return facts;
}

} // namespace trevano
