#pragma once

#include <QList>
#include <QString>

namespace trevano {

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};

// The valid GPS fixes of one recording, in stored order.
struct RecordingTrack {
    QString fname;
    QList<GeoPoint> points;
};

} // namespace trevano
