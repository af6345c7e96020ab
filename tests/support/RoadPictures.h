#pragma once

// Pictures for the blurring tests: the demo recordings' road (drawn by the recorder's own
// scene renderer, in colour), and a number plate and a face drawn onto it.

#include "core/recording/DashcamSceneRenderer.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace trevano::test {

// The demo road in colour (BT.601 from the renderer's YUV planes), as the exporter gets it.
inline QImage demoRoadPicture(QSize size, double travelled_m = 120,
                              CameraFacing facing = CameraFacing::Forward) {
    const int w = size.width() & ~1;
    const int h = size.height() & ~1;
    std::vector<std::uint8_t> y(std::size_t(w) * h), u(std::size_t(w / 2) * (h / 2)), v(u.size());
    YuvPicture planes;
    planes.planes[0] = y.data();
    planes.planes[1] = u.data();
    planes.planes[2] = v.data();
    planes.strides[0] = w;
    planes.strides[1] = planes.strides[2] = w / 2;
    planes.width = w;
    planes.height = h;
    DashcamSceneRenderer(w, h, facing, QStringLiteral("FRONT"))
        .render(planes, travelled_m, 31, QDateTime(QDate(2014, 10, 23), QTime(8, 13, 45)));
    QImage picture(w, h, QImage::Format_RGB32);
    for (int row = 0; row < h; ++row) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
        for (int col = 0; col < w; ++col) {
            const double luma = y[std::size_t(row) * w + col];
            const double cb = u[std::size_t(row / 2) * (w / 2) + col / 2] - 128.0;
            const double cr = v[std::size_t(row / 2) * (w / 2) + col / 2] - 128.0;
            const auto clamp = [](double value) { return std::clamp(int(value + 0.5), 0, 255); };
            line[col] = qRgb(clamp(luma + 1.402 * cr), clamp(luma - 0.344136 * cb - 0.714136 * cr),
                             clamp(luma + 1.772 * cb));
        }
    }
    return picture;
}

// A number plate: white, a black border, dark characters in a wide bold face, at the
// proportions of a European plate (about 4.6 : 1), on a dark car body around it.
inline void drawPlate(QPainter& painter, const QRect& plate,
                      const QString& text = QStringLiteral("A123BC 77")) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect body = plate.adjusted(-plate.width() / 2, -plate.height(), plate.width() / 2, plate.height());
    painter.fillRect(body, QColor(0x3a, 0x3f, 0x46));
    painter.setPen(QPen(Qt::black, std::max(2.0, plate.height() / 14.0)));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(plate, plate.height() / 10.0, plate.height() / 10.0);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(int(plate.height() * 0.72));
    painter.setFont(font);
    painter.setPen(QColor(0x10, 0x10, 0x10));
    // Wide characters: the face stretched across the plate.
    const QFontMetricsF metrics(font);
    const double stretch = (plate.width() * 0.9) / metrics.horizontalAdvance(text);
    painter.translate(plate.center());
    painter.scale(stretch, 1.0);
    const QRectF text_box(-plate.width() / (2 * stretch), -plate.height() / 2.0, plate.width() / stretch,
                          plate.height());
    painter.drawText(text_box, Qt::AlignCenter, text);
    painter.restore();
}

// A face as a child draws it well: skin, dark hair over the forehead, brows, eyes with
// dark pupils, a nose's shading, a mouth, darker at the sides, in a frontal pose.
inline void drawFace(QPainter& painter, const QRect& face) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = face.width();
    const double h = face.height();
    const QPointF o = face.topLeft();
    const auto at = [&](double fx, double fy) { return o + QPointF(fx * w, fy * h); };
    // Hair and shoulders behind.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2a, 0x20, 0x18));
    painter.drawEllipse(QRectF(at(-0.08, -0.12), QSizeF(w * 1.16, h * 0.9)));
    painter.setBrush(QColor(0x30, 0x40, 0x70));
    painter.drawEllipse(QRectF(at(-0.5, 0.9), QSizeF(w * 2, h * 0.9)));
    // Skin, lighter in the middle.
    QRadialGradient skin(at(0.5, 0.5), w * 0.6);
    skin.setColorAt(0, QColor(0xf0, 0xc8, 0xa8));
    skin.setColorAt(1, QColor(0xb0, 0x80, 0x60));
    painter.setBrush(skin);
    painter.drawEllipse(QRectF(at(0.0, 0.05), QSizeF(w, h * 0.95)));
    // Hair over the forehead.
    painter.setBrush(QColor(0x2a, 0x20, 0x18));
    QPainterPath fringe;
    fringe.moveTo(at(0.02, 0.35));
    fringe.cubicTo(at(0.05, -0.05), at(0.95, -0.05), at(0.98, 0.35));
    fringe.cubicTo(at(0.8, 0.18), at(0.2, 0.18), at(0.02, 0.35));
    painter.drawPath(fringe);
    // Brows.
    painter.setPen(QPen(QColor(0x30, 0x22, 0x18), h * 0.035, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(at(0.2, 0.36), at(0.42, 0.35));
    painter.drawLine(at(0.58, 0.35), at(0.8, 0.36));
    // Eyes: shaded sockets, white, iris, pupil.
    painter.setPen(Qt::NoPen);
    for (double cx : {0.31, 0.69}) {
        painter.setBrush(QColor(0x90, 0x68, 0x50));
        painter.drawEllipse(QRectF(at(cx - 0.14, 0.38), QSizeF(w * 0.28, h * 0.13)));
        painter.setBrush(QColor(0xf4, 0xf0, 0xea));
        painter.drawEllipse(QRectF(at(cx - 0.1, 0.415), QSizeF(w * 0.2, h * 0.07)));
        painter.setBrush(QColor(0x40, 0x30, 0x20));
        painter.drawEllipse(at(cx, 0.45), w * 0.045, w * 0.045);
        painter.setBrush(Qt::black);
        painter.drawEllipse(at(cx, 0.45), w * 0.02, w * 0.02);
    }
    // The nose: a lighter ridge, a shadow beside it and under it.
    painter.setBrush(QColor(0xc8, 0x98, 0x78));
    QPainterPath nose;
    nose.moveTo(at(0.47, 0.48));
    nose.lineTo(at(0.42, 0.66));
    nose.quadTo(at(0.5, 0.7), at(0.58, 0.66));
    nose.lineTo(at(0.53, 0.48));
    painter.drawPath(nose);
    painter.setBrush(QColor(0x70, 0x48, 0x38));
    painter.drawEllipse(at(0.45, 0.665), w * 0.025, h * 0.012);
    painter.drawEllipse(at(0.55, 0.665), w * 0.025, h * 0.012);
    // The mouth.
    painter.setBrush(QColor(0x98, 0x48, 0x40));
    painter.drawEllipse(QRectF(at(0.34, 0.75), QSizeF(w * 0.32, h * 0.06)));
    painter.restore();
}

} // namespace trevano::test
