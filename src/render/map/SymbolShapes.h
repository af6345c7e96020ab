#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace trevano {

// The outline of a small symbol: each one differs by shape, not only by colour, so people
// who do not tell the colours apart still tell the symbols apart.
enum class SymbolShape {
    TriangleDown,
    TriangleUp,
    TriangleLeft,
    TriangleRight,
    Diamond,
    Square,
    Circle,
    Bar, // upright, narrow
};

// Draws symbols the same way on any painter (the progress bar, the map, a picture).
class SymbolShapes {
public:
    // The symbol's outline, size_px wide and high, centred on the point.
    static QPainterPath path(SymbolShape shape, QPointF centre, double size_px);
    // Filled with the colour, outlined in a dark line with a light rim so it stands out on
    // light tiles, dark bars and photographs alike.
    static void draw(QPainter& painter, SymbolShape shape, const QColor& colour, QPointF centre,
                     double size_px);
};

} // namespace trevano
