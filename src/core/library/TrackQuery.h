#pragma once

#include "core/library/RecordingTrack.h"

#include <QStringList>

#include <functional>

namespace trevano {

class LibraryRepository;

// The GPS tracks of every recording that has at least one valid fix: the input the
// KML and GPX exports share.
class TrackQuery {
public:
    // Called before each recording's points are read: (index, count).
    using Progress = std::function<void(int index, int count)>;

    // Only the given vehicles' recordings when there are any.
    static QList<RecordingTrack> run(LibraryRepository& repository, const Progress& progress = {},
                                     const QStringList& vehicles = {});
};

} // namespace trevano
