#include "core/library/TripTrackReader.h"

#include "core/telemetry/TelemetryReaderRegistry.h"

#include <QDir>

#include <algorithm>

namespace trevano {

namespace {

// A fix's moment: the receiver's clock when the file gives it, else the camera's own clock
// (the recording's start as its name writes it, in the system's zone) plus the fix's offset.
std::optional<qint64> momentOf(const GpsFix& fix, const QDateTime& recording_start) {
    if (fix.utc_ms)
        return fix.utc_ms;
    if (recording_start.isValid())
        return recording_start.toMSecsSinceEpoch() + qint64(fix.time_ms);
    return std::nullopt;
}

} // namespace

TripTrackReader::TripTrackReader(const TelemetryReaderRegistry& registry)
    : m_registry(registry) {}

QStringList TripTrackReader::gpsFilesOf(const CardRecording& recording) {
    QStringList files;
    for (const CardView& view : recording.views)
        if (view.role == ViewRole::Part)
            files << view.relative_path;
    if (files.isEmpty() && !recording.views.empty())
        files << recording.views.front().relative_path;
    return files;
}

TripTrackReading TripTrackReader::read(const QString& card_folder,
                                       const std::vector<CardRecording>& recordings, int trip) const {
    TripTrackReading reading;
    reading.track.name = QStringLiteral("trip %1").arg(trip);
    const QDir card(card_folder);
    for (const CardRecording& recording : recordings) {
        if (recording.trip != trip)
            continue;
        for (const QString& relative_path : gpsFilesOf(recording)) {
            const TelemetryResult result = m_registry.read(card.filePath(relative_path));
            if (result.status == TelemetryStatus::Unreadable) {
                reading.unreadable << relative_path + QStringLiteral(": ") + result.error;
                continue;
            }
            TripSegment segment;
            segment.relative_path = relative_path;
            for (const GpsFix& fix : result.telemetry.fixes) {
                if (!fix.isValid() || !GpsFix::isOnTheGlobe(fix.latitude_deg, fix.longitude_deg))
                    continue;
                segment.points.append({fix.latitude_deg, fix.longitude_deg,
                                       momentOf(fix, recording.start_time), fix.altitude_m});
            }
            // Readers give fixes in time order; a file that wrote one out of place still
            // makes a line that runs forward in time. Without a moment for every fix the
            // file's own order is all there is.
            const bool timed = std::all_of(segment.points.cbegin(), segment.points.cend(),
                                           [](const TripPoint& point) { return point.utc_ms.has_value(); });
            if (timed)
                std::stable_sort(
                    segment.points.begin(), segment.points.end(),
                    [](const TripPoint& a, const TripPoint& b) { return *a.utc_ms < *b.utc_ms; });
            if (!segment.points.isEmpty())
                reading.track.segments.append(segment);
        }
    }
    return reading;
}

} // namespace trevano
