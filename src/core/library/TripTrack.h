#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace trevano {

// One valid fix of a trip, with the moment it was taken when that is known.
struct TripPoint {
    double latitude_deg = 0;
    double longitude_deg = 0;
    std::optional<qint64> utc_ms;     // ms since 1970-01-01T00:00:00Z
    std::optional<double> altitude_m; // above mean sea level, when the file says
};

// The fixes one recording of a trip gave, in time order.
struct TripSegment {
    QString relative_path; // the file they were read from, relative to the card
    QList<TripPoint> points;
};

// A whole trip as one track: its recordings' fixes, recording after recording in start order.
struct TripTrack {
    QString name; // "trip 3"
    QList<TripSegment> segments;

    qsizetype pointCount() const {
        qsizetype count = 0;
        for (const TripSegment& segment : segments)
            count += segment.points.size();
        return count;
    }
};

} // namespace trevano
