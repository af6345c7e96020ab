#include "core/card/CardTrip.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace trevano {

int CardTrip::assign(std::vector<CardRecording>& recordings, const CardTripOptions& options,
                     const CardDurationSource& durations) {
    if (durations)
        for (CardRecording& recording : recordings)
            if (!recording.duration_ms && !recording.views.empty())
                recording.duration_ms = durations(recording.views.front().relative_path);
    const qint64 gap_ms =
        std::isfinite(options.gap_s) ? std::llround(std::max(0.0, options.gap_s) * 1000.0) : 0;
    struct OpenTrip {
        int number = 0;
        qint64 end_ms = 0;
    };
    QHash<QString, OpenTrip> open_by_layout;
    int trips = 0;
    for (CardRecording& recording : recordings) {
        if (!recording.start_time.isValid()) {
            recording.trip = ++trips;
            continue;
        }
        const qint64 start_ms = recording.start_time.toMSecsSinceEpoch();
        const qint64 duration_ms =
            std::max<qint64>(0, recording.duration_ms.value_or(options.assumed_duration_ms));
        const qint64 end_ms = start_ms + duration_ms;
        const auto open = open_by_layout.find(recording.layout);
        if (open != open_by_layout.end() && start_ms - open->end_ms <= gap_ms) {
            recording.trip = open->number;
            open->end_ms = std::max(open->end_ms, end_ms);
            continue;
        }
        recording.trip = ++trips;
        open_by_layout.insert(recording.layout, {recording.trip, end_ms});
    }
    return trips;
}

} // namespace trevano
