#include "export/PictureBlurrer.h"

#include "export/BlurRegionTracker.h"
#include "export/FaceAndPlateDetector.h"
#include "export/VisionModule.h"

#include <QElapsedTimer>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

namespace trevano {

namespace {

// What is blurred for a box, added to places when anything of it is in the picture.
void addBlurRect(std::vector<QRect>& places, const QRectF& box, QSize picture_size) {
    const QRect rect = PictureBlurrer::blurRect(box, picture_size);
    if (!rect.isEmpty())
        places.push_back(rect);
}

bool isDirectFormat(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB888;
}

} // namespace

struct PictureBlurrer::Detectors {
    // The vision module blurs; null (and vision_error says why) when it cannot be loaded.
    QString vision_error;
    const VisionFunctions* vision = VisionModule::functions(&vision_error);
    std::unique_ptr<FaceAndPlateDetector> cascades; // null with a detector given
    Detector detect;
    int detect_every_frames = kDetectEveryFrames;
    BlurRegionTracker tracker;
    std::uint64_t frame_index = 0;
    QSize picture_size;
    std::vector<QRect> last_blurred;
    // placesAhead: the runs whose pictures are not yet returned, oldest first.
    struct HeldRun {
        std::vector<BlurRegionTracker::Region> regions; // the places kept after it
        int pictures = 1;                               // its own and those after it so far
    };
    int look_ahead_pictures = kLookAheadEveryFrames;
    std::deque<HeldRun> runs;
};

PictureBlurrer::PictureBlurrer(unsigned targets)
    : m_detectors(std::make_unique<Detectors>()) {
    m_detectors->cascades = std::make_unique<FaceAndPlateDetector>(targets);
    FaceAndPlateDetector* cascades = m_detectors->cascades.get();
    m_detectors->detect = [cascades](const QImage& picture) { return cascades->detect(picture); };
}

PictureBlurrer::PictureBlurrer(Detector detector, int detect_every_frames)
    : m_detectors(std::make_unique<Detectors>()) {
    m_detectors->detect = std::move(detector);
    m_detectors->detect_every_frames = std::max(1, detect_every_frames);
    m_detectors->look_ahead_pictures = m_detectors->detect_every_frames;
}

PictureBlurrer::~PictureBlurrer() = default;

bool PictureBlurrer::isReady(QString* error) const {
    if (!m_detectors->vision) {
        if (error)
            *error = m_detectors->vision_error;
        return false;
    }
    if (m_detectors->cascades)
        return m_detectors->cascades->isReady(error);
    if (error)
        error->clear();
    return true;
}

BlurStatistics PictureBlurrer::statistics() const {
    return m_statistics;
}

std::vector<QRect> PictureBlurrer::lastBlurredRects() const {
    return m_detectors->last_blurred;
}

QRect PictureBlurrer::blurRect(const QRectF& box, QSize picture_size) {
    // A detector's box that is no box (empty, not numbers) blurs nothing.
    if (!std::isfinite(box.left()) || !std::isfinite(box.top()) || !std::isfinite(box.width()) ||
        !std::isfinite(box.height()) || !box.isValid())
        return {};
    const QRectF grown = box.adjusted(-box.width() * kMargin, -box.height() * kMargin, box.width() * kMargin,
                                      box.height() * kMargin);
    const QRectF inside = grown.intersected(QRectF(QPointF(0, 0), QSizeF(picture_size)));
    if (inside.isEmpty())
        return {};
    // Whole pixels that cover all of it.
    return QRect(QPoint(int(std::floor(inside.left())), int(std::floor(inside.top()))),
                 QPoint(int(std::ceil(inside.right())) - 1, int(std::ceil(inside.bottom())) - 1));
}

void PictureBlurrer::blur(QImage& picture) {
    ++m_statistics.frames;
    if (picture.isNull() || !isReady(nullptr))
        return;
    if (isDirectFormat(picture.format())) {
        blurInPlace(picture);
        return;
    }
    const QImage::Format format = picture.format();
    QImage working = picture.convertToFormat(QImage::Format_RGB32);
    blurInPlace(working);
    picture = working.convertToFormat(format);
}

void PictureBlurrer::setLookAheadPictures(int pictures) {
    m_detectors->look_ahead_pictures = std::max(1, pictures);
}

std::vector<std::vector<QRect>> PictureBlurrer::placesAhead(const QImage& luma) {
    ++m_statistics.frames;
    Detectors& d = *m_detectors;
    std::vector<std::vector<QRect>> known;
    if (!isReady(nullptr)) {
        known.emplace_back();
        return known;
    }
    // Places found in pictures of another size are not places in this one: the pictures
    // waiting are carried on from the last run, and this one starts afresh.
    if (luma.size() != d.picture_size) {
        known = finishPlaces();
        d.picture_size = luma.size();
        d.tracker.clear();
    }
    if (!d.runs.empty() && d.runs.back().pictures < d.look_ahead_pictures) {
        ++d.runs.back().pictures;
        return known;
    }
    detectInto(luma);
    d.runs.push_back({d.tracker.regions()});
    // A run's pictures are known once kLookAheadRuns more runs are made: a place a run
    // misses (the cascades miss one now and then) and a later run finds is still covered.
    while (int(d.runs.size()) > kLookAheadRuns)
        placeFirstRun(known);
    return known;
}

std::vector<std::vector<QRect>> PictureBlurrer::finishPlaces() {
    std::vector<std::vector<QRect>> known;
    while (!m_detectors->runs.empty())
        placeFirstRun(known);
    return known;
}

void PictureBlurrer::placeFirstRun(std::vector<std::vector<QRect>>& known) {
    using Region = BlurRegionTracker::Region;
    Detectors& d = *m_detectors;
    const Detectors::HeldRun& first = d.runs.front();
    const std::size_t later_runs = std::min(d.runs.size() - 1, std::size_t(kLookAheadRuns));
    // Where a held run after run `after` next found place id (null when none did), and which
    // run that was.
    const auto foundAgain = [&](int id, std::size_t after) -> std::pair<const Region*, std::size_t> {
        for (std::size_t r = after + 1; r <= later_runs; ++r)
            for (const Region& later : d.runs[r].regions)
                if (later.id == id && later.missed_runs == 0)
                    return {&later, r};
        return {nullptr, 0};
    };
    // Each of the first run's places with where a later run next found it (null when none
    // did) and how many runs on.
    struct Course {
        const Region* region;
        const Region* found_again = nullptr;
        int runs_on = 0;
    };
    std::vector<Course> courses;
    std::vector<int> seen;
    for (const Region& region : first.regions) {
        const auto [later, run] = foundAgain(region.id, 0);
        courses.push_back({&region, later, int(run)});
        seen.push_back(region.id);
    }
    // The places a later run found first. When they appeared is not known: they are covered
    // from the first run's pictures on, where they were found and, when a run after that
    // found them again, also where their motion between the two puts them back then (a
    // place moving across the picture was found a few pictures after it came into view; a
    // box that jumped about makes that guess wrong, so the box found stays covered too).
    struct Appearing {
        QRectF box;
        QPointF motion_per_run;
        int runs_on = 0; // from the first run to the run that found it
    };
    std::vector<Appearing> appearing;
    for (std::size_t r = 1; r <= later_runs; ++r)
        for (const Region& region : d.runs[r].regions) {
            if (region.missed_runs != 0 || std::find(seen.begin(), seen.end(), region.id) != seen.end())
                continue;
            seen.push_back(region.id);
            Appearing place{region.box, QPointF(), int(r)};
            if (const auto [later, run] = foundAgain(region.id, r); later)
                place.motion_per_run =
                    BlurRegionTracker::motionPerRun(region.last_found, later->last_found, int(run - r));
            appearing.push_back(place);
        }

    for (int k = 0; k < first.pictures; ++k) {
        const double runs_since = double(k) / d.look_ahead_pictures;
        std::vector<QRect> places;
        for (const Course& course : courses) {
            const Region& region = *course.region;
            // Found again: on its way from the one box to the other; else carried on.
            addBlurRect(places,
                        course.found_again ? BlurRegionTracker::between(region.box, course.found_again->box,
                                                                        runs_since / course.runs_on)
                                           : region.coverAfter(region.missed_runs + runs_since),
                        d.picture_size);
        }
        for (const Appearing& place : appearing)
            addBlurRect(
                places,
                place.box.united(place.box.translated(-place.motion_per_run * (place.runs_on - runs_since))),
                d.picture_size);
        known.push_back(std::move(places));
    }
    d.runs.pop_front();
}

std::vector<QRect> PictureBlurrer::carriedPlaces(double runs_since) const {
    std::vector<QRect> places;
    for (const BlurRegionTracker::Region& region : m_detectors->tracker.regions())
        addBlurRect(places, region.coverAfter(region.missed_runs + runs_since), m_detectors->picture_size);
    return places;
}

void PictureBlurrer::blurYuv(AVFrame* canvas, const QRect& picture_rect, const std::vector<QRect>& places) {
    if (places.empty() || !canvas || canvas->format != AV_PIX_FMT_YUV420P)
        return;
    // Loaded already by the blurrers that found the places.
    const VisionFunctions* vision = VisionModule::functions(nullptr);
    if (!vision)
        return;
    const QRect canvas_rect(0, 0, canvas->width, canvas->height);
    const QRect drawn = picture_rect.intersected(canvas_rect);
    PixelPlane planes[3];
    for (int p = 0; p < 3; ++p) {
        const int shift = p == 0 ? 0 : 1;
        planes[p] = PixelPlane{canvas->data[p], (canvas->width + shift) >> shift,
                               (canvas->height + shift) >> shift, qsizetype(canvas->linesize[p]), 1};
    }
    for (const QRect& place : places) {
        // Whole chroma samples: the rectangle grown to even coordinates.
        QRect rect = place.translated(picture_rect.topLeft()).intersected(drawn);
        if (rect.isEmpty())
            continue;
        rect.setLeft(rect.left() & ~1);
        rect.setTop(rect.top() & ~1);
        rect.setRight(std::min(canvas_rect.right(), rect.right() | 1));
        rect.setBottom(std::min(canvas_rect.bottom(), rect.bottom() | 1));
        vision->blur_region(planes[0], rect);
        const QRect chroma(rect.left() / 2, rect.top() / 2, std::max(1, rect.width() / 2),
                           std::max(1, rect.height() / 2));
        vision->blur_region(planes[1], chroma);
        vision->blur_region(planes[2], chroma);
    }
}

void PictureBlurrer::blurInPlace(QImage& picture) {
    track(picture);
    QElapsedTimer timer;
    timer.start();
    if (!m_detectors->last_blurred.empty()) {
        const bool three_bytes = picture.format() == QImage::Format_RGB888;
        // The picture's own pixels (bits() makes them this picture's alone first).
        const PixelPlane pixels{picture.bits(), picture.width(), picture.height(), picture.bytesPerLine(),
                                three_bytes ? 3 : 4};
        for (const QRect& rect : m_detectors->last_blurred)
            m_detectors->vision->blur_region(pixels, rect);
    }
    m_statistics.blur_ms += timer.nsecsElapsed() / 1e6;
}

void PictureBlurrer::track(const QImage& picture) {
    Detectors& d = *m_detectors;
    // Places found in pictures of another size are not places in this one.
    if (picture.size() != d.picture_size) {
        d.picture_size = picture.size();
        d.tracker.clear();
        d.frame_index = 0;
    }
    const std::uint64_t frames_since_run = d.frame_index++ % std::uint64_t(d.detect_every_frames);
    if (frames_since_run == 0)
        detectInto(picture);
    d.last_blurred = carriedPlaces(double(frames_since_run) / d.detect_every_frames);
}

void PictureBlurrer::detectInto(const QImage& picture) {
    Detectors& d = *m_detectors;
    QElapsedTimer timer;
    timer.start();
    const std::vector<BlurBox> found =
        d.detect && !picture.isNull() ? d.detect(picture) : std::vector<BlurBox>();
    m_statistics.detect_ms += timer.nsecsElapsed() / 1e6;
    ++m_statistics.detection_runs;
    for (const BlurBox& box : found)
        ++(box.kind == BlurKind::Face ? m_statistics.faces_found : m_statistics.plates_found);
    d.tracker.update(found);
}

} // namespace trevano
