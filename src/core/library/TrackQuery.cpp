/*
 * Asks the repository which recordings have GPS, then reads each one's track in that order.
 * Progress is reported before each read.
 */
#include "core/library/TrackQuery.h"

#include "core/library/LibraryRepository.h"

namespace trevano {

QList<RecordingTrack> TrackQuery::run(LibraryRepository& repository, const Progress& progress,
                                      const QStringList& vehicles) {
    const QStringList names = repository.recordingsWithGps(vehicles);
    QList<RecordingTrack> tracks;
    tracks.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        // Progress is optional. The count passed is fixed before any track is read.
        if (progress)
            progress(i, int(names.size()));
        tracks << RecordingTrack{names[i], repository.gpsTrack(names[i])};
    }
    return tracks;
}

} // namespace trevano
