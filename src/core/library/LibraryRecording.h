#pragma once

#include "core/events/DrivingEventCounts.h"

#include <QString>

#include <optional>

namespace trevano {

// One recording of the library: its file_info row, and where the library holds them, the
// vehicle it belongs to and its time span.
struct LibraryRecording {
    QString fname;
    qint64 ctime_date = 0; // day number
    qint64 ctime_time = 0; // seconds since local midnight
    QString size;          // decimal digits
    QString path;          // folder, no trailing separator
    int evttype = 9;

    QString vehicle; // empty where the library names none
    // Its time span in ms since 1970 UTC: from the GPS where the camera gave a time, else
    // from its own clock; 0 where the library does not hold it (a file of an older build).
    qint64 start_utc_ms = 0;
    qint64 end_utc_ms = 0;
    // The driving events the build found in it, by kind; nothing where the library keeps
    // no events (a file built before Trevano found them, a server's recording added then).
    std::optional<DrivingEventCounts> event_counts;

    // The file's path as the library holds it (folder and name).
    QString filePath() const {
        if (path.isEmpty())
            return fname;
        return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))
                   ? path + fname
                   : path + QLatin1Char('/') + fname;
    }
};

} // namespace trevano
