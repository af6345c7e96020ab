/*
 * Composes a clip's overlay for each picture: ClipOverlayReadings gives the texts for a moment,
 * and ClipOverlayMap draws the track and car. layoutFor() works out fonts, line heights and the
 * panel and map rectangles once per picture size and keeps them. paint() draws the see-through
 * panel, then its lines top to bottom, then the map. readoutRect(), mapRect() and carPoint() reuse
 * the same layout, so they report exactly where paint() puts things.
 */
#include "export/ClipOverlayPainter.h"

#include "export/ClipOverlayMap.h"
#include "export/ClipOverlayReadings.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {

// The information panel's colours: a dark ground (here see-through, so the picture shows
// around the letters), light values, dimmer captions, the time in its blue-grey.
const QColor kGround(0x0c, 0x0e, 0x11, 160);
const QColor kValue(0xf4, 0xf8, 0xfb);
const QColor kCaption(0x9d, 0xa8, 0xb4);
const QColor kTime(0xb8, 0xcb, 0xdf);
// The panel's values are in a fixed-width face, so a changing digit never moves the rest.
const QString kValueFamily = QStringLiteral("DejaVu Sans Mono");

// The text's size against the picture's height: 11 px at 360 lines, 32 px at 1080.
constexpr double kTextPerHeight = 0.03;
// This floor keeps small pictures readable: 240 lines would otherwise give 7 px text.
constexpr int kMinText_px = 10;
constexpr double kSpeedTextScale = 1.45;
constexpr double kMarginPerHeight = 0.025;
// Recorders burn their camera's name into the top left corner (about 8 % of the height on
// the recorder's own pictures): the overlay starts below it.
constexpr double kTopClearPerHeight = 0.09;
// The map's side is the smaller of 30 % of the height and 30 % of the width.
constexpr double kMapPerHeight = 0.3;
constexpr double kMapMaxPerWidth = 0.3;

// The widest each line can be, for a panel that keeps its size through the clip.
const QString kTimeTemplate = QStringLiteral("0000-00-00 00:00:00");
const QString kSpeedTemplate = QStringLiteral("000 km/h");
const QString kPositionTemplate = QStringLiteral("00.000000-N  000.000000-W");
const QString kGTemplate = QStringLiteral("-0.00 g ");
const QString kDriveTemplate = QStringLiteral("D  Pedal 100 %  -450.0") + QChar(0x00B0);
const QString kAssistTemplate =
    QString(QChar(0x25C0)) + QStringLiteral(" ") + QChar(0x25B6) + QStringLiteral("  BRAKE  Self-driving");

} // namespace

// m_map is built from m_readings' track. This works because m_readings is declared before m_map,
// and members are initialised in declaration order.
ClipOverlayPainter::ClipOverlayPainter(const Telemetry& clip_telemetry, const ClipOverlayOptions& options)
    : m_options(options)
    , m_readings(std::make_unique<ClipOverlayReadings>(clip_telemetry, options.speed_unit,
                                                       options.timeline_start, options.camera_utc_offset_min))
    , m_map(std::make_unique<ClipOverlayMap>(m_readings->track(), options.map_tiles)) {}

ClipOverlayPainter::~ClipOverlayPainter() = default;

QString ClipOverlayPainter::tilesProblem() const {
    return m_map->tilesProblem();
}

const ClipOverlayPainter::Layout& ClipOverlayPainter::layoutFor(const QRect& area) {
    // The layout is keyed on size only. Its rectangles are relative to the area's top left, so a
    // moved area of the same size reuses it.
    if (m_layout.area_size == area.size())
        return m_layout;
    Layout layout;
    layout.area_size = area.size();
    const int height_px = std::max(1, area.height());
    const int width_px = std::max(1, area.width());

    layout.value_font = QFont(kValueFamily);
    layout.value_font.setStyleHint(QFont::Monospace);
    // 1080 lines give 32.4, rounded to 32; 360 lines give 11; 240 lines give 7, raised to 10.
    layout.value_font.setPixelSize(std::max(kMinText_px, int(std::lround(height_px * kTextPerHeight))));
    layout.speed_font = layout.value_font;
    layout.speed_font.setBold(true);
    // 32 × 1.45 = 46.4, so the bold speed line is 46 px.
    layout.speed_font.setPixelSize(int(std::lround(layout.value_font.pixelSize() * kSpeedTextScale)));
    const QFontMetrics value_metrics(layout.value_font);
    const QFontMetrics speed_metrics(layout.speed_font);
    // At 32 px text, the padding is 16; it is never below 3.
    layout.padding_px = std::max(3, layout.value_font.pixelSize() / 2);
    layout.line_px = value_metrics.height();
    layout.speed_line_px = speed_metrics.height();
    layout.caption_px = value_metrics.horizontalAdvance(QStringLiteral("X "));
    // Each g column is the caption "X " plus the widest value, so the three values never overlap.
    layout.g_column_px = layout.caption_px + value_metrics.horizontalAdvance(kGTemplate);

    // A car's own signals take two more lines.
    layout.vehicle_lines = m_readings->hasVehicleSignals() ? 2 : 0;
    // The panel's width comes from the widest possible texts, not the current ones, so it keeps
    // its size through the clip. The g line counts as three columns.
    int text_width_px = std::max(
        {value_metrics.horizontalAdvance(kTimeTemplate), speed_metrics.horizontalAdvance(kSpeedTemplate),
         value_metrics.horizontalAdvance(kPositionTemplate), 3 * layout.g_column_px});
    if (layout.vehicle_lines > 0)
        text_width_px = std::max({text_width_px, value_metrics.horizontalAdvance(kDriveTemplate),
                                  value_metrics.horizontalAdvance(kAssistTemplate)});
    const int margin_px = std::max(2, int(std::lround(height_px * kMarginPerHeight)));
    const int panel_width_px = text_width_px + 2 * layout.padding_px;
    // Three value lines (time, position, g) plus the taller speed line and any vehicle lines. The
    // order must match the line() calls in paint().
    const int panel_height_px =
        (3 + layout.vehicle_lines) * layout.line_px + layout.speed_line_px + 2 * layout.padding_px;
    // At the top: recorders stamp their own time and speed along the bottom, and the
    // small views of a picture-in-picture clip sit in the lower corners.
    const int top_px = std::max(margin_px, int(std::lround(height_px * kTopClearPerHeight)));
    layout.panel = QRect(margin_px, top_px, panel_width_px, panel_height_px);

    if (m_map->hasTrack()) {
        // At 1920 × 1080, the side is min(324, 576) = 324, placed at x = 1920 − 27 − 324 = 1569.
        const int side_px =
            std::max(1, int(std::lround(std::min(height_px * kMapPerHeight, width_px * kMapMaxPerWidth))));
        layout.map = QRect(width_px - margin_px - side_px, top_px, side_px, side_px);
        // A narrow picture: the map goes under the readouts rather than over them.
        if (layout.map.intersects(layout.panel))
            layout.map.moveTop(layout.panel.bottom() + 1 + margin_px);
    }
    // The kept layout is replaced only once the new one is complete.
    m_layout = layout;
    return m_layout;
}

QRect ClipOverlayPainter::readoutRect(const QRect& area) {
    // The layout's rectangles are made absolute here, matching the translation paint() applies.
    return layoutFor(area).panel.translated(area.topLeft());
}

QRect ClipOverlayPainter::mapRect(const QRect& area) {
    return layoutFor(area).map.translated(area.topLeft());
}

std::optional<QPointF> ClipOverlayPainter::carPoint(const QRect& area, std::uint32_t clip_time_ms) {
    const QRect map = mapRect(area);
    // at() moves the readings' cursors just as paint()'s call does. Asking for a far-off moment
    // falls back to a binary search.
    const ClipOverlayReadout readout = m_readings->at(clip_time_ms);
    if (map.isEmpty() || !readout.car)
        return std::nullopt;
    const QPointF point = m_map->carPoint(map, *readout.car);
    // The same point and the same bounds test that ClipOverlayMap::paint uses to skip the marker.
    // layout.map is already square, so no narrowing happens.
    if (!QRectF(map).contains(point))
        return std::nullopt;
    return point;
}

void ClipOverlayPainter::paint(QPainter& painter, const QRect& area, std::uint32_t clip_time_ms) {
    // An empty area draws nothing and leaves the kept layout unchanged.
    if (area.width() <= 0 || area.height() <= 0)
        return;
    const Layout& layout = layoutFor(area);
    const ClipOverlayReadout readout = m_readings->at(clip_time_ms);

    painter.save();
    painter.translate(area.topLeft());
    // After the translation, the layout's area-relative rectangles can be used as they are, and
    // the clip keeps the overlay inside the area.
    painter.setClipRect(QRect(QPoint(0, 0), area.size()));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QRect& panel = layout.panel;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGround);
    // 16 px padding gives a corner radius of 9.6.
    const double radius_px = layout.padding_px * 0.6;
    painter.drawRoundedRect(panel, radius_px, radius_px);

    // Plain texts only: drawText never reads markup.
    const int left_px = panel.left() + layout.padding_px;
    int top_px = panel.top() + layout.padding_px;
    // Each call hands out the next row down and advances top_px, so the order of the calls is the
    // order of the lines.
    const auto line = [&](int height_px) {
        const QRect rect(left_px, top_px, panel.width() - 2 * layout.padding_px, height_px);
        top_px += height_px;
        return rect;
    };
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setFont(layout.value_font);
    painter.setPen(kTime);
    painter.drawText(line(layout.line_px), flags, readout.time_text);
    painter.setFont(layout.speed_font);
    painter.setPen(kValue);
    painter.drawText(line(layout.speed_line_px), flags, readout.speed_text);
    painter.setFont(layout.value_font);
    painter.drawText(line(layout.line_px), flags,
                     readout.latitude_text + QStringLiteral("  ") + readout.longitude_text);
    // One row is taken for the g values and then split into three caption/value columns.
    const QRect g_line = line(layout.line_px);
    const QString* values[] = {&readout.x_text, &readout.y_text, &readout.z_text};
    const QString captions[] = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    for (int axis = 0; axis < 3; ++axis) {
        const int column_px = g_line.left() + axis * layout.g_column_px;
        painter.setPen(kCaption);
        painter.drawText(QRect(column_px, g_line.top(), layout.caption_px, g_line.height()), flags,
                         captions[axis]);
        painter.setPen(kValue);
        // The missing mark is shown without the " g" unit.
        const QString value = *values[axis] == ClipOverlayReadout::kMissing
                                  ? *values[axis]
                                  : *values[axis] + QStringLiteral(" g");
        painter.drawText(QRect(column_px + layout.caption_px, g_line.top(),
                               layout.g_column_px - layout.caption_px, g_line.height()),
                         flags, value);
    }
    // vehicle_lines comes from hasVehicleSignals(). The readings set drive and assist texts only
    // when signals exist, so both depend on the same data.
    if (layout.vehicle_lines > 0) {
        painter.setPen(kValue);
        painter.drawText(line(layout.line_px), flags, readout.drive_text);
        painter.drawText(line(layout.line_px), flags, readout.assist_text);
    }

    // The map's rectangle is empty when the clip has no usable place, and then no map is drawn.
    if (!layout.map.isEmpty())
        m_map->paint(painter, layout.map, readout.car, readout.course_deg);
    // This undoes the translation, clip and render hints, leaving the caller's painter as it was.
    painter.restore();
}

} // namespace trevano
