#pragma once

#include "core/places/NamedPlace.h"
#include "core/telemetry/GpsFix.h"

#include <optional>
#include <vector>

namespace trevano {

class NamedPlaces;

// Where a recording starts and ends among the user's named places: the place that holds
// its first valid fix and the one that holds its last. A recording that starts and ends at
// home (parked there) has both.
struct RecordingPlaces {
    std::optional<NamedPlace> starts_at;
    std::optional<NamedPlace> ends_at;

    // Whether the recording starts or ends at the place of that name (whatever its case).
    bool startsOrEndsAt(const QString& name) const;
    // Whether it both starts and ends there: it never left (a parking recording).
    bool staysAt(const QString& name) const;

    static RecordingPlaces of(const std::vector<GpsFix>& fixes, const NamedPlaces& places);
};

} // namespace trevano
