#include "render/map/SymbolShapes.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

namespace trevano {

QPainterPath SymbolShapes::path(SymbolShape shape, QPointF centre, double size_px) {
    const double h = size_px / 2;
    const double x = centre.x();
    const double y = centre.y();
    QPainterPath outline;
    const auto polygon = [&](std::initializer_list<QPointF> points) {
        outline.addPolygon(QPolygonF(QList<QPointF>(points)));
        outline.closeSubpath();
    };
    switch (shape) {
    case SymbolShape::TriangleDown:
        polygon({{x - h, y - h}, {x + h, y - h}, {x, y + h}});
        break;
    case SymbolShape::TriangleUp:
        polygon({{x, y - h}, {x + h, y + h}, {x - h, y + h}});
        break;
    case SymbolShape::TriangleLeft:
        polygon({{x - h, y}, {x + h, y - h}, {x + h, y + h}});
        break;
    case SymbolShape::TriangleRight:
        polygon({{x + h, y}, {x - h, y + h}, {x - h, y - h}});
        break;
    case SymbolShape::Diamond:
        polygon({{x, y - h}, {x + h, y}, {x, y + h}, {x - h, y}});
        break;
    case SymbolShape::Square:
        outline.addRect(QRectF(x - h * 0.85, y - h * 0.85, size_px * 0.85, size_px * 0.85));
        break;
    case SymbolShape::Circle:
        outline.addEllipse(centre, h, h);
        break;
    case SymbolShape::Bar:
        outline.addRect(QRectF(x - size_px * 0.22, y - h, size_px * 0.44, size_px));
        break;
    }
    return outline;
}

void SymbolShapes::draw(QPainter& painter, SymbolShape shape, const QColor& colour, QPointF centre,
                        double size_px) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath outline = path(shape, centre, size_px);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 220), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(outline);
    painter.setBrush(colour);
    painter.setPen(QPen(QColor(20, 20, 20), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(outline);
    painter.restore();
}

} // namespace trevano
