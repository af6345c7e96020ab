#pragma once

#include "core/library/RecordingTrack.h"

#include <QByteArray>

namespace trevano {

// "trace.kml": one red, half-transparent line per recording (KML 2.1). All styles come
// before the placemarks; each coordinate tuple is "lon,lat,0 " and CR LF, numbers in
// the shortest form with "." whatever the locale. A one-point track is written twice
// so that it still forms a line.
class KmlTraceWriter {
public:
    static constexpr const char* kNamespace = "http://earth.google.com/kml/2.1";
    static constexpr const char* kLineColour = "7D0000ff";
    static constexpr const char* kLineWidth = "5";
    static constexpr const char* kFileName = "trace.kml";

    static QByteArray document(const QList<RecordingTrack>& tracks);
    // Written to a temporary file and renamed over the target: the target is either the
    // earlier file or the complete new one. Throws TrackFileError.
    static void save(const QList<RecordingTrack>& tracks, const QString& path);

    static QString coordinateText(double value);
    // One point of a line's coordinates: "longitude,latitude,0 " and a line break.
    static QString coordinateLine(double longitude, double latitude);
};

} // namespace trevano
