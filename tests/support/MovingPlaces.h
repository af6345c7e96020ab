#pragma once

// Faces and number plates at known places that move across a view's pictures over time, and
// a tally of how much of them the blurring covers. The places are drawn by the tests
// themselves (RoadPictures' drawFace and drawPlate, no outside images) into the recording
// writer's pictures, so a recording written with them knows where every face and plate is.

#include "RoadPictures.h"

#include "core/recording/DashcamSceneRenderer.h"
#include "core/recording/RecordingOptions.h"
#include "export/BlurBox.h"
#include "export/ClipPictureFeed.h"
#include "export/ClipPictureSource.h"
#include "export/ClipRequest.h"
#include "export/PictureBlurrer.h"

#include <QPainter>

extern "C" {
#include <libavutil/frame.h>
}
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace trevano::test {

// One face or plate in one picture.
struct KnownPlace {
    int id = 0; // the same face or plate over the pictures it is in
    BlurKind kind = BlurKind::Face;
    QRect rect; // in the view's picture
};

namespace moving_places {

constexpr double kPicturesPerSecond = 30.0;
// A place is in the picture for this share of its pass, so each pass is a place of its own.
constexpr double kShownShare = 0.85;

struct Pass {
    int index = 0;
    double progress = 0; // 0 .. 1 over the pass
    bool shown = false;
};

inline Pass passAt(std::int64_t picture, double pass_s) {
    const double t_s = double(picture) / kPicturesPerSecond;
    Pass pass;
    pass.index = int(std::floor(t_s / pass_s));
    pass.progress = t_s / pass_s - pass.index;
    pass.shown = pass.progress < kShownShare;
    return pass;
}

inline QRect plateRect(double centre_x, double centre_y, double width) {
    const double height = width / 4.6;
    return QRectF(centre_x - width / 2, centre_y - height / 2, width, height).toRect();
}

} // namespace moving_places

// Where the faces and plates are in a view's picture (30 pictures a second, size given).
// The front camera sees a car ahead weaving in its lane (its plate a little larger each
// pass) and people crossing from left to right; the rear camera a car closing in (its plate
// growing) and a person at the roadside. Their sizes are those a road shows, from about
// 6 % to 20 % of the picture's width.
inline std::vector<KnownPlace> knownPlaces(CameraFacing view, std::int64_t picture, QSize size) {
    using namespace moving_places;
    const double w = size.width();
    const double h = size.height();
    const double t_s = double(picture) / kPicturesPerSecond;
    const double two_pi = 2 * std::numbers::pi;
    std::vector<KnownPlace> places;
    if (view == CameraFacing::Forward) {
        const Pass plate = passAt(picture, 5.0);
        if (plate.shown) {
            const double widths[] = {0.10, 0.13, 0.16, 0.12};
            const double width = widths[plate.index % 4] * w;
            places.push_back({1000 + plate.index, BlurKind::Plate,
                              plateRect(w * (0.5 + 0.12 * std::sin(two_pi * t_s / 5.0)), h * 0.76, width)});
        }
        const Pass face = passAt(picture, 6.0);
        if (face.shown) {
            const double widths[] = {0.075, 0.10, 0.125};
            const double width = widths[face.index % 3] * w;
            const double left = w * (0.04 + 0.70 * face.progress / kShownShare);
            places.push_back(
                {2000 + face.index, BlurKind::Face, QRectF(left, h * 0.18, width, width * 1.25).toRect()});
        }
    } else {
        const Pass plate = passAt(picture, 6.0);
        if (plate.shown) {
            const double closer = plate.progress / kShownShare;
            places.push_back({3000 + plate.index, BlurKind::Plate,
                              plateRect(w * (0.5 + 0.06 * std::sin(two_pi * t_s / 3.0)),
                                        h * (0.70 + 0.08 * closer), w * (0.10 + 0.10 * closer))});
        }
        const Pass face = passAt(picture, 5.0);
        if (face.shown) {
            const double widths[] = {0.08, 0.11};
            const double width = widths[face.index % 2] * w;
            places.push_back(
                {4000 + face.index, BlurKind::Face,
                 QRectF(w * 0.72, h * (0.16 + 0.04 * std::sin(two_pi * t_s / 2.0)), width, width * 1.25)
                     .toRect()});
        }
    }
    return places;
}

// Draws a view's known places into one of the recording writer's pictures: the part of the
// picture around each place goes to RGB, is drawn on and comes back (BT.601, as
// demoRoadPicture reads the planes).
inline void paintKnownPlaces(CameraFacing view, std::int64_t picture, const YuvPicture& planes) {
    const QRect whole(0, 0, planes.width, planes.height);
    for (const KnownPlace& place : knownPlaces(view, picture, QSize(planes.width, planes.height))) {
        const QRect& r = place.rect;
        // What drawPlate and drawFace paint around the place: a car's body, hair and shoulders.
        QRect area =
            r.adjusted(-r.width() * 6 / 10, -r.height() * 11 / 10, r.width() * 6 / 10, r.height() * 11 / 10)
                .intersected(whole);
        area.setLeft(area.left() & ~1);
        area.setTop(area.top() & ~1);
        area.setWidth(area.width() & ~1);
        area.setHeight(area.height() & ~1);
        if (area.width() < 2 || area.height() < 2)
            continue;
        const auto clamp = [](double value) { return std::clamp(int(value + 0.5), 0, 255); };
        QImage patch(area.size(), QImage::Format_RGB32);
        for (int row = 0; row < area.height(); ++row) {
            const int y = area.top() + row;
            auto* line = reinterpret_cast<QRgb*>(patch.scanLine(row));
            for (int col = 0; col < area.width(); ++col) {
                const int x = area.left() + col;
                const double luma = planes.planes[0][std::ptrdiff_t(y) * planes.strides[0] + x];
                const double cb = planes.planes[1][std::ptrdiff_t(y / 2) * planes.strides[1] + x / 2] - 128.0;
                const double cr = planes.planes[2][std::ptrdiff_t(y / 2) * planes.strides[2] + x / 2] - 128.0;
                line[col] = qRgb(clamp(luma + 1.402 * cr), clamp(luma - 0.344136 * cb - 0.714136 * cr),
                                 clamp(luma + 1.772 * cb));
            }
        }
        {
            QPainter painter(&patch);
            painter.translate(-area.topLeft());
            if (place.kind == BlurKind::Face)
                drawFace(painter, r);
            else
                drawPlate(painter, r);
        }
        for (int row = 0; row < area.height(); row += 2) {
            for (int col = 0; col < area.width(); col += 2) {
                double cb_sum = 0, cr_sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const QRgb rgb =
                            reinterpret_cast<const QRgb*>(patch.constScanLine(row + dy))[col + dx];
                        const double red = qRed(rgb), green = qGreen(rgb), blue = qBlue(rgb);
                        planes.planes[0][std::ptrdiff_t(area.top() + row + dy) * planes.strides[0] +
                                         area.left() + col + dx] =
                            std::uint8_t(clamp(0.299 * red + 0.587 * green + 0.114 * blue));
                        cb_sum += -0.168736 * red - 0.331264 * green + 0.5 * blue;
                        cr_sum += 0.5 * red - 0.418688 * green - 0.081312 * blue;
                    }
                const std::ptrdiff_t chroma_y = (area.top() + row) / 2;
                const std::ptrdiff_t chroma_x = (area.left() + col) / 2;
                planes.planes[1][chroma_y * planes.strides[1] + chroma_x] =
                    std::uint8_t(clamp(128 + cb_sum / 4));
                planes.planes[2][chroma_y * planes.strides[2] + chroma_x] =
                    std::uint8_t(clamp(128 + cr_sum / 4));
            }
        }
    }
}

// How much of the known places the blurring covered: a place counts as covered in a picture
// when one blurred rectangle holds its core (the place less a tenth on each side: the
// drawing's edge is the margin's work), and as found when it was covered in at least one.
class BlurCoverage {
public:
    struct Tally {
        int place_pictures = 0;   // a place in a picture, summed over the pictures
        int covered_pictures = 0; // of those, covered
        int places = 0;           // places seen
        int found_places = 0;     // of those, covered at least once
    };

    // places: the picture's known places in the blurred picture's pixels.
    void add(const std::vector<KnownPlace>& places, const std::vector<QRect>& blurred) {
        for (const KnownPlace& place : places) {
            const QRect& r = place.rect;
            const QRect core = r.adjusted(r.width() / 10, r.height() / 10, -r.width() / 10, -r.height() / 10);
            bool covered = false;
            for (const QRect& rect : blurred)
                covered = covered || rect.contains(core);
            Entry& entry = m_places[place.id];
            entry.kind = place.kind;
            entry.found = entry.found || covered;
            ++entry.pictures;
            entry.covered += covered;
        }
    }

    Tally tally(BlurKind kind) const {
        Tally t;
        for (const auto& [id, entry] : m_places) {
            if (entry.kind != kind)
                continue;
            t.place_pictures += entry.pictures;
            t.covered_pictures += entry.covered;
            ++t.places;
            t.found_places += entry.found;
        }
        return t;
    }

    static QString describe(const Tally& t) {
        return QStringLiteral("covered in %1 of %2 place-pictures (%3 %), %4 of %5 places found (%6 %)")
            .arg(t.covered_pictures)
            .arg(t.place_pictures)
            .arg(t.place_pictures ? 100.0 * t.covered_pictures / t.place_pictures : 0.0, 0, 'f', 1)
            .arg(t.found_places)
            .arg(t.places)
            .arg(t.places ? 100.0 * t.found_places / t.places : 0.0, 0, 'f', 1);
    }

private:
    struct Entry {
        BlurKind kind = BlurKind::Face;
        bool found = false;
        int pictures = 0;
        int covered = 0;
    };
    std::map<int, Entry> m_places;
};

// The known places of a view's picture in a picture of another size (the layout's).
inline std::vector<KnownPlace> scaledPlaces(std::vector<KnownPlace> places, QSize from, QSize to) {
    const double sx = double(to.width()) / from.width();
    const double sy = double(to.height()) / from.height();
    for (KnownPlace& place : places)
        place.rect = QRectF(place.rect.x() * sx, place.rect.y() * sy, place.rect.width() * sx,
                            place.rect.height() * sy)
                         .toRect();
    return places;
}

// Gives a view's pictures over [0, to_ms) to blurring as the exact export does (the view's
// source converting them to the layout's size in YUV, on a feed of its own whose blurrer
// looks at their luma ahead of handing them on) and tallies the known places covered.
// look_ahead_pictures: how often the feed's blurrer detects (0: its own choice). With
// Rgb32, the pictures are RGB and blurred whole (PictureBlurrer::blur, detection on every
// fourth), for comparison. False with *error when the view cannot be read.
inline bool measureBlurCoverage(const ClipView& view, CameraFacing facing, QSize view_size, QSize output_size,
                                std::uint32_t to_ms, BlurCoverage& coverage, QString* error,
                                ClipPictureFormat format = ClipPictureFormat::Yuv420,
                                int look_ahead_pictures = 0) {
    auto source = std::make_unique<ClipPictureSource>(view, 0, to_ms);
    if (!source->open(error))
        return false;
    source->setOutput(output_size, format, 30);
    auto blurrer = std::make_unique<PictureBlurrer>(BlurFaces | BlurPlates);
    if (!blurrer->isReady(error))
        return false;
    if (look_ahead_pictures > 0)
        blurrer->setLookAheadPictures(look_ahead_pictures);
    const std::int64_t pictures = std::int64_t(to_ms) * 30 / 1000;
    if (format == ClipPictureFormat::Rgb32) {
        for (std::int64_t index = 0; index < pictures; ++index) {
            ClipPicture picture;
            if (!source->next(picture, error))
                return false;
            blurrer->blur(picture.rgb);
            coverage.add(scaledPlaces(knownPlaces(facing, index, view_size), view_size, picture.rgb.size()),
                         blurrer->lastBlurredRects());
        }
        return true;
    }
    ClipPictureFeed feed(std::move(source), pictures, std::move(blurrer));
    feed.start();
    for (std::int64_t index = 0; index < pictures; ++index) {
        std::optional<ClipPicture> picture = feed.next();
        if (!picture) {
            *error = feed.error();
            return false;
        }
        const QSize size(picture->yuv->width, picture->yuv->height);
        coverage.add(scaledPlaces(knownPlaces(facing, index, view_size), view_size, size),
                     picture->blur_places);
    }
    return true;
}

} // namespace trevano::test
