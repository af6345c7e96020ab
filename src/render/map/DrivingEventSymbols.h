#pragma once

#include "core/events/DrivingEvent.h"
#include "render/map/SymbolShapes.h"

#include <QColor>

namespace trevano {

// How each kind of driving event is drawn, on the progress bar and on the map alike: a
// shape of its own for every kind (the two turns point their way), and colours from a
// palette chosen to stay apart for the common kinds of colour blindness.
class DrivingEventSymbols {
public:
    static SymbolShape shapeOf(DrivingEventKind kind);
    static QColor colourOf(DrivingEventKind kind);
};

} // namespace trevano
