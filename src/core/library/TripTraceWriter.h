#pragma once

#include "core/library/TripTrack.h"

#include <QByteArray>
#include <QString>

namespace trevano {

// A whole trip as one track for other track tools. GPX 1.1: one trk named after the trip,
// one trkseg per recording, each point with its height and time where known. KML 2.2: one
// placemark whose line runs through every recording's points in order, with the trip's
// time span. Numbers in the shortest form with "." whatever the locale.
class TripTraceWriter {
public:
    static constexpr const char* kGpxNamespace = "http://www.topografix.com/GPX/1/1";
    static constexpr const char* kKmlNamespace = "http://www.opengis.net/kml/2.2";
    static constexpr const char* kLineColour = "7D0000ff";
    static constexpr const char* kLineWidth = "5";

    static QByteArray gpxDocument(const TripTrack& track);
    static QByteArray kmlDocument(const TripTrack& track);
    // Saved atomically: on failure the earlier file stays as it was. Throw TrackFileError
    // ("Cannot write PATH: REASON").
    static void saveGpx(const TripTrack& track, const QString& path);
    static void saveKml(const TripTrack& track, const QString& path);
};

} // namespace trevano
