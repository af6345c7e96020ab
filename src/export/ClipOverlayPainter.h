#pragma once

#include "core/sensor/SensorUnits.h"
#include "core/telemetry/Telemetry.h"

#include <QDateTime>
#include <QRect>
#include <QString>

#include <cstdint>

class QPainter;

namespace trevano {

struct ClipOverlayOptions {
    SpeedUnit speed_unit = SpeedUnit::KilometresPerHour;
    QDateTime timeline_start;      // the camera's clock at the clip's start; invalid when unknown
    int camera_utc_offset_min = 0; // to show GPS UTC times on the camera's clock
    QString map_tiles;             // disk cache folder or MBTiles file; empty: plain background
};

// Draws a clip's overlay onto its pictures, in the style of the viewer's information
// panel: date and time, speed, position, X/Y/Z in g, and a small map of the clip's track
// with the car's position. clip_telemetry's times count from the clip's start.
// One painter per export, used from the exporting thread only.
class ClipOverlayPainter {
public:
    ClipOverlayPainter(const Telemetry& clip_telemetry, const ClipOverlayOptions& options);
    ~ClipOverlayPainter();
    ClipOverlayPainter(const ClipOverlayPainter&) = delete;
    ClipOverlayPainter& operator=(const ClipOverlayPainter&) = delete;

    // Draws the overlay for the moment clip_time_ms over area (the whole picture).
    void paint(QPainter& painter, const QRect& area, std::uint32_t clip_time_ms);

private:
    Telemetry m_telemetry;
    ClipOverlayOptions m_options;
};

} // namespace trevano
