#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

struct AVFrame;

namespace trevano {

class ClipOverlayPainter;

// Puts the overlay onto YUV 4:2:0 pictures without turning the whole picture into RGB and
// back: the overlay is painted onto a transparent layer and only the places it covers (its
// readouts and its map) are blended into the picture, with the colour matrix players
// assume for the picture's size (BT.709 from 720 lines, BT.601 below). Blending a
// premultiplied layer over the picture gives what painting onto the picture gives.
class ClipOverlayLayer {
public:
    ClipOverlayLayer(ClipOverlayPainter& painter, const QSize& canvas_size);

    // Draws the overlay for clip_time_ms onto canvas (AV_PIX_FMT_YUV420P, canvas_size).
    void paint(AVFrame* canvas, std::uint32_t clip_time_ms);

    // Where the overlay is blended (found at the first paint): even-aligned rectangles.
    const std::vector<QRect>& regions() const { return m_regions; }

private:
    void findRegions(std::uint32_t clip_time_ms);
    void blend(AVFrame* canvas, const QRect& region) const;

    ClipOverlayPainter& m_painter;
    QSize m_size;
    QImage m_layer; // Format_ARGB32_Premultiplied, canvas_size
    std::vector<QRect> m_regions;
    bool m_regions_found = false;
    bool m_bt709 = false;
};

} // namespace trevano
