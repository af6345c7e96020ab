/*
 * Builds one trip's telemetry by laying its files end to end on a single millisecond timeline.
 * read checks the folder and asks the card index for the numbered trip, turning a failure into a
 * TripReadFailure. Otherwise it computes each part's offset from the running sum of durations and
 * hands the parts to join. join reads each file through the registry and shifts its fixes and
 * acceleration samples by the part's offset. It records problems as messages without stopping, and
 * sorts the merged result by time.
 */
#include "core/events/TripTelemetry.h"

#include "core/card/CardFolderIndex.h"
#include "core/common/DisplayName.h"
#include "core/telemetry/TelemetryReaderRegistry.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace trevano {

namespace {

// Native separators make paths in messages look the way the platform shows them.
QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

TripTelemetryReading TripTelemetry::read(const QString& folder, int trip_number,
                                         const TelemetryReaderRegistry& registry) {
    TripTelemetryReading reading;
    if (!QFileInfo(folder).isDir()) {
        reading.error = QStringLiteral("cannot read %1: not a folder").arg(shown(folder));
        reading.failure = TripReadFailure::NotAFolder;
        return reading;
    }
    const CardFolderIndex index = CardFolderIndex::read(folder);
    const CardTripByNumber found = index.tripNumbered(trip_number, folder);
    reading.trip_count = found.trip_count;
    if (found.missing != CardTripMissing::None) {
        reading.error = found.error;
        // NoRecordings and NoSuchTrip map to their own failures; any other missing kind becomes
        // NoLengths.
        reading.failure = found.missing == CardTripMissing::NoRecordings ? TripReadFailure::NoRecordings
                          : found.missing == CardTripMissing::NoSuchTrip ? TripReadFailure::NoSuchTrip
                                                                         : TripReadFailure::NoLengths;
        return reading;
    }
    const CardTripTimeline& trip = found.timeline;
    std::vector<TimelinePart> parts;
    // The offset is summed in 64 bits so the check below sees a total past UINT32_MAX instead of a
    // wrapped value. The first part that would end past it, and every later one, is dropped.
    std::uint64_t offset_ms = 0;
    // Only the first view's files make the timeline, and a negative length counts as 0. Files of
    // 60000 and 45000 ms get offsets 0 and 60000.
    for (const CardTripView::Part& part : trip.views.front().parts) {
        const auto duration_ms = std::uint32_t(std::clamp<qint64>(part.duration_ms, 0, UINT32_MAX));
        if (offset_ms + duration_ms > UINT32_MAX)
            break; // beyond what a timeline in milliseconds holds (49 days)
        parts.push_back({part.path, std::uint32_t(offset_ms), duration_ms});
        offset_ms += duration_ms;
    }
    TripTelemetryReading joined = join(parts, registry);
    // join builds a fresh reading, so the trip count has to be copied over again.
    joined.trip_count = found.trip_count;
    return joined;
}

TripTelemetryReading TripTelemetry::join(const std::vector<TimelinePart>& parts,
                                         const TelemetryReaderRegistry& registry) {
    TripTelemetryReading reading;
    reading.parts = parts;
    Telemetry& joined = reading.telemetry;
    for (const TimelinePart& part : parts) {
        // The duration is the furthest end of any part, counted even when that file cannot be
        // read.
        reading.duration_ms = std::max(reading.duration_ms, part.offset_ms + part.duration_ms);
        const TelemetryResult result = registry.read(part.path);
        if (result.status == TelemetryStatus::Unreadable) {
            reading.problems << QStringLiteral("%1: %2").arg(shown(part.path),
                                                             DisplayName::singleLine(result.error));
            continue;
        }
        // Statuses other than Read and Unreadable add neither data nor a problem.
        if (result.status != TelemetryStatus::Read)
            continue;
        const Telemetry& own = result.telemetry;
        // Format and camera come from the first part read that names a format.
        if (joined.format_name.isEmpty()) {
            joined.format_name = own.format_name;
            joined.camera = own.camera;
        }
        // A defect is reported, but the file's data is still kept.
        if (own.defect)
            reading.problems << QStringLiteral("%1: %2").arg(shown(part.path),
                                                             DisplayName::singleLine(own.defect->message));
        for (GpsFix fix : own.fixes) {
            // With a 60000 ms part, a fix at 60200 ms is dropped here; kept, it would land 200 ms
            // into the next part.
            if (fix.time_ms >= part.duration_ms)
                continue;
            fix.time_ms += part.offset_ms;
            joined.fixes.push_back(fix);
        }
        for (AccelerationSample sample : own.acceleration) {
            if (sample.time_ms >= part.duration_ms)
                continue;
            sample.time_ms += part.offset_ms;
            joined.acceleration.push_back(sample);
        }
        joined.unknown_records += own.unknown_records;
    }
    // Parts follow each other, so their times do too; a part given out of order is put right.
    std::stable_sort(joined.fixes.begin(), joined.fixes.end(),
                     [](const GpsFix& a, const GpsFix& b) { return a.time_ms < b.time_ms; });
    // This sort is stable too, so samples of equal time keep the order of their parts.
    std::stable_sort(
        joined.acceleration.begin(), joined.acceleration.end(),
        [](const AccelerationSample& a, const AccelerationSample& b) { return a.time_ms < b.time_ms; });
    return reading;
}

} // namespace trevano
