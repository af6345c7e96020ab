#pragma once

#include <QList>
#include <QString>

namespace trevano {

// One valid fix of the library, in degrees. Its own name: the map's GeoPoint is another
// type of the same namespace, and code that draws the library's tracks sees both.
struct TrackFix {
    double latitude = 0;
    double longitude = 0;
};

// The valid GPS fixes of one recording, in stored order. In a library of several
// vehicles fname is "VEHICLE/NAME", so each track's name is its own.
struct RecordingTrack {
    QString fname;
    QList<TrackFix> points;
};

} // namespace trevano
