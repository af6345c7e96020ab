#pragma once

#include "core/sensor/SensorUnits.h"
#include "core/telemetry/Telemetry.h"

#include <QDateTime>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QPainter;

namespace trevano {

class ClipOverlayMap;
class ClipOverlayReadings;

struct ClipOverlayOptions {
    SpeedUnit speed_unit = SpeedUnit::KilometresPerHour;
    QDateTime timeline_start;      // the camera's clock at the clip's start; invalid when unknown
    int camera_utc_offset_min = 0; // to show GPS UTC times on the camera's clock
    QString map_tiles;             // disk cache folder or MBTiles file; empty: plain background
};

// Draws a clip's overlay onto its pictures, in the style of the viewer's information
// panel: date and time, speed, position, X/Y/Z in g, a car's own signals when the clip
// has them (gear, pedal, steering wheel; blinkers, brake, Autopilot), and a small map of
// the clip's track with the car's position. clip_telemetry's times count from the clip's start.
// One painter per export, used from the exporting thread only.
class ClipOverlayPainter {
public:
    ClipOverlayPainter(const Telemetry& clip_telemetry, const ClipOverlayOptions& options);
    ~ClipOverlayPainter();
    ClipOverlayPainter(const ClipOverlayPainter&) = delete;
    ClipOverlayPainter& operator=(const ClipOverlayPainter&) = delete;

    // Draws the overlay for the moment clip_time_ms over area (the whole picture).
    void paint(QPainter& painter, const QRect& area, std::uint32_t clip_time_ms);

    // Where paint() puts the readouts' panel and the map for a picture of area (the map's
    // rectangle is empty when the clip has no valid place to show).
    QRect readoutRect(const QRect& area);
    QRect mapRect(const QRect& area);
    // Where the car is drawn at clip_time_ms; empty when no marker is drawn then.
    std::optional<QPointF> carPoint(const QRect& area, std::uint32_t clip_time_ms);
    // Why the map's tiles named in the options could not be used (the map then shows the
    // track on a plain background); empty when they could or none were named.
    QString tilesProblem() const;

private:
    // Sizes and places for one picture size, worked out once.
    struct Layout {
        QSize area_size;
        QFont value_font;
        QFont speed_font;
        int padding_px = 0;
        int line_px = 0;
        int speed_line_px = 0;
        int g_column_px = 0;   // from one axis's letter to the next
        int caption_px = 0;    // from an axis's letter to its value
        int vehicle_lines = 0; // a car's own signals: two lines under the g values
        QRect panel;           // relative to the area's top left
        QRect map;
    };
    const Layout& layoutFor(const QRect& area);

    ClipOverlayOptions m_options;
    std::unique_ptr<ClipOverlayReadings> m_readings;
    std::unique_ptr<ClipOverlayMap> m_map;
    Layout m_layout;
};

} // namespace trevano
