#pragma once

#include "render/map/GeoPoint.h"
#include "render/map/SymbolShapes.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace trevano {

// A route drawn as one line through its places, in order.
struct MapTrack {
    std::vector<GeoPoint> points;
    QColor colour = QColor(0x1f, 0x6f, 0xd1);
    double width_px = 4;
    QString name; // shown as plain text when the pointer rests on the line
};

// The car: a dot, with an arrow pointing along its course when the course is known.
struct MapMarker {
    GeoPoint position;
    std::optional<double> course_deg; // 0 north, clockwise
    QColor colour = QColor(0xd9, 0x30, 0x25);
};

// A small symbol at a place (a driving event): drawn over the tracks, under the car.
struct MapSymbol {
    GeoPoint position;
    SymbolShape shape = SymbolShape::Circle;
    QColor colour = QColor(0x33, 0x33, 0x33);
    QString name; // shown as plain text when the pointer rests on the symbol
};

// A named place: the ground within radius_m of its centre, shaded, with its name at the
// centre.
struct MapCircle {
    GeoPoint centre;
    double radius_m = 0;
    QColor colour = QColor(0x2e, 0x7d, 0x32);
    QString name; // drawn as plain text
};

// What is drawn over the tiles: the circles first, then the tracks, the symbols, the marker
// on top.
struct MapScene {
    std::vector<MapCircle> circles;
    std::vector<MapTrack> tracks;
    // The track the user points at (an index into tracks): drawn wider and over the others,
    // so it stands out where tracks share a road. Nothing is highlighted when it is out of
    // range.
    std::optional<int> highlighted_track;
    std::vector<MapSymbol> symbols;
    std::optional<MapMarker> marker;
};

} // namespace trevano
