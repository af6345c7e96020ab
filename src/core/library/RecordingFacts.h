#pragma once

#include "core/library/LibrarySample.h"
#include "core/library/SearchPlace.h"

#include <QDateTime>

#include <array>
#include <optional>
#include <vector>

namespace trevano {

struct Telemetry;

// Where a recording's time comes from.
enum class RecordingTimeSource { Gps = 1, CameraClock = 0 };

// What the library keeps about a recording beyond its file_info row, for the searches by
// time and place (both stores) and for the per-recording figures a server library keeps
// beside its sample rows. Computed once at the build from the rows it stores.
struct RecordingFacts {
    // The time of the recording's start (ms since 1970 UTC): a valid fix's UTC time less
    // its offset in the recording where the camera gave one, else the camera's own time
    // (the start the library stores, local) read in this computer's time zone.
    qint64 start_utc_ms = 0;
    // The start plus the offset of its last stored row.
    qint64 end_utc_ms = 0;
    RecordingTimeSource time_source = RecordingTimeSource::CameraClock;

    int fix_count = 0;    // stored GPS rows (valid fixes)
    int sample_count = 0; // stored G-sensor rows
    // The box of its valid fixes.
    std::optional<GeoBox> bounds;
    // The fastest stored speed (whole mph) and the largest stored acceleration per axis
    // (signed, g): a recording can only match a speed or G-sensor search above these.
    double max_speed_mph = 0;
    std::array<double, 3> max_g{};

    static RecordingFacts of(const Telemetry& telemetry,
                             const std::vector<std::optional<LibrarySample>>& rows,
                             const QDateTime& local_start);

    // The UTC time of a row at offset_ms from the recording's start.
    qint64 utcOf(std::uint32_t offset_ms) const { return start_utc_ms + qint64(offset_ms); }
};

} // namespace trevano
