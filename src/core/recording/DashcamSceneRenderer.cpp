/*
 * Paints a synthetic dashcam picture straight into a YUV picture whose two chroma planes are half
 * size in both directions. The layers are sky and hills, a perspective road with edge lines and
 * centre dashes, roadside posts, then a caption band and a time and speed band. render draws these
 * layers in that order, each over the last, so the text bands end up on top. Everything moves with
 * travelled_m. The facing mirrors the bends and runs the markings and posts the opposite way for
 * the rear camera.
 */
#include "core/recording/DashcamSceneRenderer.h"

#include "core/recording/BitmapFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trevano {

namespace {

// A row's depth fraction d maps to a distance of 4 / d metres: halfway down the road span is 8 m.
constexpr double kNearestDistance_m = 4.0; // distance of the picture's bottom row
// Centre dashes are 4.5 m long, one every 12 m.
constexpr double kDashPeriod_m = 12.0;
constexpr double kDashLength_m = 4.5;
// Posts stand every 25 m and are drawn out to 220 m.
constexpr double kPostSpacing_m = 25.0;
constexpr double kFarthestPost_m = 220.0;

// Colours are Y, U and V bytes, and a chroma of 128 is grey.
struct Colour {
    std::uint8_t y, u, v;
};

constexpr Colour kAsphalt{92, 128, 128};
constexpr Colour kMarking{225, 128, 128};
constexpr Colour kEdgeLine{215, 128, 128};
constexpr Colour kGrass{105, 104, 112};
constexpr Colour kHill{78, 112, 118};
constexpr Colour kPost{70, 128, 128};
constexpr Colour kReflector{200, 100, 170};

// Fills one row from x0 up to, but not including, x1, clipped to the picture. Chroma is written
// only on even rows, because each chroma row covers two luma rows. The chroma range is rounded
// outward to cover an odd x1: luma 3..7 gives chroma 1..4.
void fillSpan(const YuvPicture& p, int y, int x0, int x1, Colour c) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, p.width);
    if (y < 0 || y >= p.height || x1 <= x0)
        return;
    std::memset(p.planes[0] + y * p.strides[0] + x0, c.y, x1 - x0);
    if ((y & 1) == 0) {
        const int cx0 = x0 / 2;
        const int cx1 = (x1 + 1) / 2;
        std::memset(p.planes[1] + (y / 2) * p.strides[1] + cx0, c.u, cx1 - cx0);
        std::memset(p.planes[2] + (y / 2) * p.strides[2] + cx0, c.v, cx1 - cx0);
    }
}

// Rows y0 up to y1 are clipped here, and fillSpan clips the columns.
void fillRect(const YuvPicture& p, int x0, int y0, int x1, int y1, Colour c) {
    for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y)
        fillSpan(p, y, x0, x1, c);
}

} // namespace

// The horizon sits 42 % down the picture: with 720 rows it is row 302. The caption is kept as
// Latin-1 bytes for the bitmap font.
DashcamSceneRenderer::DashcamSceneRenderer(int width, int height, CameraFacing facing, const QString& caption)
    : m_width(width)
    , m_height(height)
    , m_horizon(height * 42 / 100)
    , m_facing(facing)
    , m_caption(caption.toLatin1()) {}

// At depth fraction 1 (the bottom row) the road stays centred. The swing grows with the square of
// the distance towards the horizon, reaching 0.35 × width × bend there, and bend is at most 0.8.
// The rear camera swings the other way.
double DashcamSceneRenderer::roadCentre(double depth_fraction, double travelled_m) const {
    // Gentle bends: the far road swings left and right as the car drives on.
    const double bend = 0.55 * std::sin(travelled_m / 260.0) + 0.25 * std::sin(travelled_m / 97.0);
    const double far = 1.0 - depth_fraction;
    const double sign = m_facing == CameraFacing::Forward ? 1.0 : -1.0;
    return m_width / 2.0 + sign * bend * far * far * m_width * 0.35;
}

void DashcamSceneRenderer::render(const YuvPicture& picture, double travelled_m, int speed_mph,
                                  const QDateTime& wall_clock) const {
    drawBackground(picture, travelled_m);
    drawRoad(picture, travelled_m);
    drawPosts(picture, travelled_m);
    drawOverlay(picture, speed_mph, wall_clock);
}

void DashcamSceneRenderer::drawBackground(const YuvPicture& p, double travelled_m) const {
    // Sky: lighter towards the horizon.
    for (int y = 0; y < m_horizon; ++y) {
        // t runs from 0 at the top to just under 1 at the horizon. The max guards against a zero
        // horizon.
        const double t = double(y) / std::max(1, m_horizon);
        fillSpan(p, y, 0, m_width,
                 Colour{static_cast<std::uint8_t>(120 + 70 * t), static_cast<std::uint8_t>(160 - 25 * t),
                        static_cast<std::uint8_t>(105 + 15 * t)});
    }
    // Hills whose outline slides sideways with the bends.
    const double shift = std::sin(travelled_m / 260.0) * m_width * 0.2 + travelled_m * 0.02;
    // Hill tops stand between a tenth of band and the whole band above the horizon, where band is
    // a twelfth of the picture height.
    const int band = m_height / 12;
    // Every second column is computed and written to two luma columns and one chroma column,
    // matching chroma's half width. The x + 1 check keeps an odd width inside the row.
    for (int x = 0; x < m_width; x += 2) {
        const double u = (x + shift) / m_width;
        const double top = band * (0.55 + 0.3 * std::sin(u * 9.0) + 0.15 * std::sin(u * 23.0 + 1.3));
        const int y0 = m_horizon - static_cast<int>(top);
        for (int y = std::max(0, y0); y < m_horizon; ++y) {
            p.planes[0][y * p.strides[0] + x] = kHill.y;
            if (x + 1 < m_width)
                p.planes[0][y * p.strides[0] + x + 1] = kHill.y;
            if ((y & 1) == 0) {
                p.planes[1][(y / 2) * p.strides[1] + x / 2] = kHill.u;
                p.planes[2][(y / 2) * p.strides[2] + x / 2] = kHill.v;
            }
        }
    }
}

void DashcamSceneRenderer::drawRoad(const YuvPicture& p, double travelled_m) const {
    const double span = m_height - m_horizon;
    // Each row below the horizon is a depth slice, d = (rows below the horizon + 1) / span, so the
    // first road row is the farthest and the bottom row has d = 1.
    for (int y = m_horizon; y < m_height; ++y) {
        const double d = std::max(1e-3, (y - m_horizon + 1) / span); // 1 at the bottom row
        const double distance_m = kNearestDistance_m / d;
        const double centre = roadCentre(d, travelled_m);
        // The road's half-width is 0.48 of the picture width at d = 1 and shrinks linearly towards
        // the horizon.
        const double half = d * m_width * 0.48;
        // Grass covers the whole row first, then asphalt over it, then edge lines just inside the
        // road edges, at 94 % of the half-width.
        fillSpan(p, y, 0, m_width, kGrass);
        fillSpan(p, y, int(centre - half), int(centre + half), kAsphalt);
        const int line = std::max(1, int(d * m_width * 0.012));
        fillSpan(p, y, int(centre - half * 0.94), int(centre - half * 0.94) + line, kEdgeLine);
        fillSpan(p, y, int(centre + half * 0.94) - line, int(centre + half * 0.94), kEdgeLine);
        // The world position of the row's road point. Rearward rows lie behind the car, so their
        // distance is subtracted. The 1e6 offset keeps the value positive, so fmod gives a phase
        // between 0 and 12.
        const double world_m =
            m_facing == CameraFacing::Forward ? distance_m + travelled_m : travelled_m - distance_m + 1e6;
        // A dash is drawn where the position falls in the first 4.5 m of each 12 m period. As
        // travelled_m grows, each dash's distance shrinks, so the dashes flow towards the camera.
        if (std::fmod(world_m, kDashPeriod_m) < kDashLength_m)
            fillSpan(p, y, int(centre - line / 2), int(centre - line / 2) + line, kMarking);
    }
}

void DashcamSceneRenderer::drawPosts(const YuvPicture& p, double travelled_m) const {
    const double span = m_height - m_horizon;
    const double sign = m_facing == CameraFacing::Forward ? 1.0 : -1.0;
    // Post indices cover every post within 220 m either side of travelled_m, and the facing then
    // keeps only those on its side.
    const auto first = static_cast<long long>(std::floor((travelled_m - kFarthestPost_m) / kPostSpacing_m));
    const auto last = static_cast<long long>(std::ceil((travelled_m + kFarthestPost_m) / kPostSpacing_m));
    for (long long k = first; k <= last; ++k) {
        // Post k sits at k × 25 m. For the rear camera the sign flips, so posts behind the car
        // come out at positive distances.
        const double distance_m = sign * (k * kPostSpacing_m - travelled_m);
        // Skips posts behind the camera, posts nearer than 2.8 m and posts beyond 220 m.
        if (distance_m < kNearestDistance_m * 0.7 || distance_m > kFarthestPost_m)
            continue;
        // The inverse of the road's distance = 4 / d: a post 40 m away gets d = 0.1, with its base
        // a tenth of the road span below the horizon.
        const double d = kNearestDistance_m / distance_m;
        const int base = m_horizon + int(d * span);
        const int height = std::max(2, int(d * m_height * 0.22));
        const int width = std::max(1, int(d * m_width * 0.012));
        // Near posts have d above 1, so their base falls below the picture and fillRect clips
        // them. The road centre is taken at d capped to 1.
        const double centre = roadCentre(std::min(d, 1.0), travelled_m);
        const double half = d * m_width * 0.48;
        // One post on each side, 12 % outside the road's half-width.
        for (const double x : {centre - half * 1.12, centre + half * 1.12}) {
            fillRect(p, int(x) - width / 2, base - height, int(x) - width / 2 + width, base, kPost);
            // The reflector is a square of the post's width at the post's top.
            fillRect(p, int(x) - width / 2, base - height, int(x) - width / 2 + width, base - height + width,
                     kReflector);
        }
    }
}

void DashcamSceneRenderer::drawOverlay(const YuvPicture& p, int speed_mph,
                                       const QDateTime& wall_clock) const {
    // Font scale is one per 240 px of width: 1280 wide gives scale 5, so the text is 35 px high in
    // a 55 px band.
    const int scale = std::max(1, m_width / 240);
    const int pad = scale * 2;
    const int text_h = BitmapFont::kGlyphHeight * scale;
    const int band_h = text_h + 2 * pad;
    constexpr Colour kBand{20, 128, 128};
    constexpr std::uint8_t kText = 235;

    // The top-left band is as wide as the caption plus padding on both sides.
    fillRect(p, 0, 0, BitmapFont::textWidth(m_caption.constData(), scale) + 2 * pad, band_h, kBand);
    BitmapFont::draw(p.planes[0], p.strides[0], m_width, m_height, pad, pad, scale, m_caption.constData(),
                     kText);

    fillRect(p, 0, m_height - band_h, m_width, m_height, kBand);
    // An invalid clock shows dashes in place of the date and time.
    const QByteArray stamp = wall_clock.isValid()
                                 ? wall_clock.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1()
                                 : QByteArray("----------");
    BitmapFont::draw(p.planes[0], p.strides[0], m_width, m_height, pad, m_height - band_h + pad, scale,
                     stamp.constData(), kText);
    const QByteArray speed = QByteArray::number(speed_mph) + " MPH";
    // The speed text is right-aligned, with the same padding as the stamp on the left.
    BitmapFont::draw(p.planes[0], p.strides[0], m_width, m_height,
                     m_width - pad - BitmapFont::textWidth(speed.constData(), scale), m_height - band_h + pad,
                     scale, speed.constData(), kText);
}

} // namespace trevano
