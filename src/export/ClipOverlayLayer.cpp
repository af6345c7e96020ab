#include "export/ClipOverlayLayer.h"

#include "export/ClipOverlayPainter.h"

#include <QPainter>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>

namespace trevano {

namespace {

// Room around the overlay's own rectangles for antialiased edges and the car's marker.
constexpr int kRegionMargin_px = 16;

QRect evenAligned(const QRect& rect, const QSize& size) {
    const int left = std::max(0, rect.left() & ~1);
    const int top = std::max(0, rect.top() & ~1);
    const int right = std::min(size.width(), (rect.right() + 2) & ~1);    // exclusive
    const int bottom = std::min(size.height(), (rect.bottom() + 2) & ~1); // exclusive
    return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}

// Limited-range YUV from 8-bit RGB, as rows of a matrix scaled by 2^8 (the matrices
// scaled by 2^16, rounded; each chroma row sums to 0, so grey stays grey). Small enough for
// every step of the blend to fit 16 bits, so the compiler blends eight or sixteen pixels
// an instruction.
struct YuvMatrix {
    std::uint16_t y[3];
    std::int16_t u[3];
    std::int16_t v[3];
};

constexpr YuvMatrix kBt601{{66, 129, 25}, {-38, -74, 112}, {112, -94, -18}};
constexpr YuvMatrix kBt709{{47, 157, 16}, {-26, -86, 112}, {112, -102, -10}};

// v / 255 rounded down, for v below 65535.
constexpr std::uint16_t divide255(std::uint16_t v) {
    return std::uint16_t((v + 1 + (v >> 8)) >> 8);
}

void clearRegion(QImage& layer, const QRect& region) {
    for (int y = region.top(); y <= region.bottom(); ++y)
        std::memset(layer.scanLine(y) + std::size_t(region.left()) * 4, 0, std::size_t(region.width()) * 4);
}

// One row of luma: out = in * (1 - a) + 16 a + the matrix's row times the premultiplied
// colour (whose luma is at most a's share of 219, so the sum stays within 255).
void blendLumaRow(const QRgb* layer, std::uint8_t* luma, int count, const std::uint16_t (&row)[3]) {
    for (int x = 0; x < count; ++x) {
        const QRgb p = layer[x];
        const auto a = std::uint16_t(p >> 24);
        const auto r = std::uint16_t((p >> 16) & 0xFF);
        const auto g = std::uint16_t((p >> 8) & 0xFF);
        const auto b = std::uint16_t(p & 0xFF);
        const auto colour = std::uint16_t(std::uint16_t(row[0] * r + row[1] * g + row[2] * b + 128) >> 8);
        const auto value = std::uint16_t(divide255(std::uint16_t(luma[x] * (255 - a) + 127)) +
                                         divide255(std::uint16_t(16 * a + 127)) + colour);
        luma[x] = std::uint8_t(std::min<std::uint16_t>(value, 255));
    }
}

// One row of chroma: each sample takes the mean alpha and colour of its 2x2 block (rows
// row0 and row1 of the layer, 2 * count pixels each).
void blendChromaRow(const QRgb* row0, const QRgb* row1, std::uint8_t* u_row, std::uint8_t* v_row, int count,
                    const std::int16_t (&u_matrix)[3], const std::int16_t (&v_matrix)[3]) {
    const auto mean = [](QRgb p0, QRgb p1, QRgb p2, QRgb p3, int shift) {
        return std::int16_t((((p0 >> shift) & 0xFF) + ((p1 >> shift) & 0xFF) + ((p2 >> shift) & 0xFF) +
                             ((p3 >> shift) & 0xFF) + 2) >>
                            2);
    };
    for (int i = 0; i < count; ++i) {
        const QRgb p0 = row0[2 * i];
        const QRgb p1 = row0[2 * i + 1];
        const QRgb p2 = row1[2 * i];
        const QRgb p3 = row1[2 * i + 1];
        const std::int16_t a = mean(p0, p1, p2, p3, 24);
        const std::int16_t r = mean(p0, p1, p2, p3, 16);
        const std::int16_t g = mean(p0, p1, p2, p3, 8);
        const std::int16_t b = mean(p0, p1, p2, p3, 0);
        // At most 112 x 255 either way: within 16 bits.
        const auto u_colour =
            std::int16_t(std::int16_t(u_matrix[0] * r + u_matrix[1] * g + u_matrix[2] * b) >> 8);
        const auto v_colour =
            std::int16_t(std::int16_t(v_matrix[0] * r + v_matrix[1] * g + v_matrix[2] * b) >> 8);
        const auto u =
            std::int16_t(divide255(std::uint16_t(u_row[i] * (255 - a) + 128 * a + 127)) + u_colour);
        const auto v =
            std::int16_t(divide255(std::uint16_t(v_row[i] * (255 - a) + 128 * a + 127)) + v_colour);
        u_row[i] = std::uint8_t(std::clamp<std::int16_t>(u, 0, 255));
        v_row[i] = std::uint8_t(std::clamp<std::int16_t>(v, 0, 255));
    }
}

} // namespace

ClipOverlayLayer::ClipOverlayLayer(ClipOverlayPainter& painter, const QSize& canvas_size)
    : m_painter(painter)
    , m_size(canvas_size)
    , m_layer(canvas_size, QImage::Format_ARGB32_Premultiplied)
    , m_bt709(canvas_size.height() >= 720) {}

void ClipOverlayLayer::findRegions(std::uint32_t clip_time_ms) {
    m_regions_found = true;
    const QRect area(QPoint(0, 0), m_size);
    for (const QRect& rect : {m_painter.readoutRect(area), m_painter.mapRect(area)}) {
        if (rect.isEmpty())
            continue;
        const QRect region = evenAligned(
            rect.adjusted(-kRegionMargin_px, -kRegionMargin_px, kRegionMargin_px, kRegionMargin_px), m_size);
        if (!region.isEmpty())
            m_regions.push_back(region);
    }
    // Whatever the overlay draws elsewhere (found on a whole transparent layer) gets a
    // region of its own, so nothing it paints is lost.
    m_layer.fill(Qt::transparent);
    {
        QPainter painter(&m_layer);
        m_painter.paint(painter, area, clip_time_ms);
    }
    QRect outside;
    for (int y = 0; y < m_size.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(m_layer.constScanLine(y));
        for (int x = 0; x < m_size.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            const bool covered = std::any_of(m_regions.begin(), m_regions.end(),
                                             [&](const QRect& region) { return region.contains(x, y); });
            if (!covered)
                outside |= QRect(x, y, 1, 1);
        }
    }
    if (!outside.isEmpty())
        m_regions.push_back(evenAligned(
            outside.adjusted(-kRegionMargin_px, -kRegionMargin_px, kRegionMargin_px, kRegionMargin_px),
            m_size));
}

void ClipOverlayLayer::paint(AVFrame* canvas, std::uint32_t clip_time_ms) {
    if (!canvas || canvas->width != m_size.width() || canvas->height != m_size.height() || m_layer.isNull())
        return;
    if (!m_regions_found) {
        findRegions(clip_time_ms); // leaves this moment's overlay on the layer
    } else {
        for (const QRect& region : m_regions)
            clearRegion(m_layer, region);
        QPainter painter(&m_layer);
        m_painter.paint(painter, QRect(QPoint(0, 0), m_size), clip_time_ms);
    }
    for (const QRect& region : m_regions)
        blend(canvas, region);
}

void ClipOverlayLayer::blend(AVFrame* canvas, const QRect& region) const {
    const YuvMatrix& m = m_bt709 ? kBt709 : kBt601;
    const int left = region.left();
    const int width = region.width();
    // Luma: out = in * (1 - a) + 16 a + matrix * premultiplied colour. A transparent pixel
    // (a = 0, colour 0) leaves the picture as it was, so every pixel takes the same steps:
    // rows without branches, which the compiler turns into vector instructions.
    for (int y = region.top(); y <= region.bottom(); ++y)
        blendLumaRow(reinterpret_cast<const QRgb*>(m_layer.constScanLine(y)) + left,
                     canvas->data[0] + std::ptrdiff_t(y) * canvas->linesize[0] + left, width, m.y);
    // Chroma: the same over each 2x2 block, with the block's mean alpha and colour.
    for (int y = region.top(); y <= region.bottom(); y += 2) {
        const auto* row0 = reinterpret_cast<const QRgb*>(m_layer.constScanLine(y));
        const auto* row1 =
            reinterpret_cast<const QRgb*>(m_layer.constScanLine(std::min(y + 1, m_size.height() - 1)));
        std::uint8_t* u_row = canvas->data[1] + std::ptrdiff_t(y / 2) * canvas->linesize[1];
        std::uint8_t* v_row = canvas->data[2] + std::ptrdiff_t(y / 2) * canvas->linesize[2];
        blendChromaRow(row0 + left, row1 + left, u_row + left / 2, v_row + left / 2, width / 2, m.u, m.v);
        if (width % 2 != 0) {
            // A picture of odd width: its last chroma sample covers one column, taken twice.
            const int x = left + width - 1;
            const QRgb last0[2] = {row0[x], row0[x]};
            const QRgb last1[2] = {row1[x], row1[x]};
            blendChromaRow(last0, last1, u_row + x / 2, v_row + x / 2, 1, m.u, m.v);
        }
    }
}

} // namespace trevano
