#include "render/map/DrivingEventSymbols.h"

namespace trevano {

SymbolShape DrivingEventSymbols::shapeOf(DrivingEventKind kind) {
    switch (kind) {
    case DrivingEventKind::HarshBraking:
        return SymbolShape::TriangleDown;
    case DrivingEventKind::HarshAcceleration:
        return SymbolShape::TriangleUp;
    case DrivingEventKind::SharpTurnLeft:
        return SymbolShape::TriangleLeft;
    case DrivingEventKind::SharpTurnRight:
        return SymbolShape::TriangleRight;
    case DrivingEventKind::Jolt:
        return SymbolShape::Diamond;
    case DrivingEventKind::Speeding:
        return SymbolShape::Square;
    case DrivingEventKind::Stop:
        return SymbolShape::Circle;
    case DrivingEventKind::GpsLost:
        return SymbolShape::Bar;
    }
    return SymbolShape::Circle;
}

QColor DrivingEventSymbols::colourOf(DrivingEventKind kind) {
    // Okabe and Ito's palette for colour-blind readers.
    switch (kind) {
    case DrivingEventKind::HarshBraking:
        return QColor(0xD5, 0x5E, 0x00); // vermilion
    case DrivingEventKind::HarshAcceleration:
        return QColor(0x00, 0x9E, 0x73); // bluish green
    case DrivingEventKind::SharpTurnLeft:
        return QColor(0x00, 0x72, 0xB2); // blue
    case DrivingEventKind::SharpTurnRight:
        return QColor(0x56, 0xB4, 0xE9); // sky blue
    case DrivingEventKind::Jolt:
        return QColor(0xE6, 0x9F, 0x00); // orange
    case DrivingEventKind::Speeding:
        return QColor(0xCC, 0x79, 0xA7); // reddish purple
    case DrivingEventKind::Stop:
        return QColor(0x33, 0x33, 0x33); // near black
    case DrivingEventKind::GpsLost:
        return QColor(0xF0, 0xE4, 0x42); // yellow
    }
    return Qt::gray;
}

} // namespace trevano
