#pragma once

#include "render/map/GeoPoint.h"

#include <QSize>

namespace trevano {

// What part of the map to draw: the place at the picture's centre, the zoom (1–19) and
// the picture's size.
struct MapView {
    GeoPoint centre;
    int zoom = 1;
    QSize size_px;
};

} // namespace trevano
