#pragma once

#include "core/card/CardRecording.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace trevano {

struct CardTripOptions {
    // The longest pause between one recording's end and the next one's start within a trip.
    double gap_s = 10.0;
    // How long a recording whose duration is unknown is taken to run: the longest loop
    // length cameras offer (1, 3 or 5 minutes), so a drive is not cut apart for want of a
    // duration; a stop shorter than this then stays inside the trip.
    qint64 assumed_duration_ms = 5 * 60 * 1000;
};

// A file's duration in milliseconds by its path relative to the card, or nothing.
using CardDurationSource = std::function<std::optional<qint64>(const QString& relative_path)>;

// Trips: the recordings one camera (one layout) wrote one after another. A recording joins
// the trip before it when it starts at most gap_s after the latest end of that trip's
// recordings, its end being start + duration; so an event written during a drive is part
// of the drive. Recordings without a start are a trip each.
class CardTrip {
public:
    // Reads the duration of each recording's first view where unknown (when durations is
    // set), then numbers the trips from 1 in the order they start. The recordings must be
    // in start order, as CardRecording::group leaves them. Returns the number of trips.
    static int assign(std::vector<CardRecording>& recordings, const CardTripOptions& options,
                      const CardDurationSource& durations = {});
};

} // namespace trevano
