#pragma once

#include "export/BlurBox.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct AVFrame;

namespace trevano {

// What blurring did over an export, for the command line and the benchmark.
struct BlurStatistics {
    std::uint64_t frames = 0;
    std::uint64_t detection_runs = 0;
    std::uint64_t faces_found = 0; // detections, summed over the runs
    std::uint64_t plates_found = 0;
    double detect_ms = 0; // time spent finding, summed
    double blur_ms = 0;   // time spent blurring, summed
};

// Finds faces and number plates in one view's pictures and blurs them (Gaussian, with a
// margin). Detection runs on a smaller copy every few frames; between runs the regions
// are carried along so a blurred place does not flicker. One blurrer per view, its
// pictures given in order. Detection can miss: the dialog says so.
//
// RGB pictures are blurred in place (blur). YUV 4:2:0 pictures are looked at through their
// luma plane (placesAhead), and blurred where they are drawn into an output picture
// (blurYuv): a decoder's pictures are shared and never written to.
class PictureBlurrer {
public:
    // Finds the places to blur in a whole picture, in its pixels.
    using Detector = std::function<std::vector<BlurBox>(const QImage& picture)>;

    // Detection runs on every so many pictures (the first included); the places found are
    // carried over the pictures between.
    static constexpr int kDetectEveryFrames = 4;
    // The same for placesAhead, which sees the next runs' places before it gives a
    // picture's: chosen on the blurring tests' moving faces and plates, the longest that
    // still covers every picture of them (every 16th leaves out the first pictures of the
    // faces crossing the front view).
    static constexpr int kLookAheadEveryFrames = 12;
    // placesAhead gives a run's pictures once this many more runs are made.
    static constexpr int kLookAheadRuns = 2;
    // Blurred around each place found, on each side, as a share of its width and height:
    // a detector's box is tight, and a place moves between runs.
    static constexpr double kMargin = 0.25;

    // targets: BlurTarget flags (ClipRequest.h). Faces and plates are found with OpenCV's
    // cascades (FaceAndPlateDetector).
    explicit PictureBlurrer(unsigned targets);
    // Any detector (tests, other detectors); always ready.
    explicit PictureBlurrer(Detector detector, int detect_every_frames = kDetectEveryFrames);
    ~PictureBlurrer();
    PictureBlurrer(const PictureBlurrer&) = delete;
    PictureBlurrer& operator=(const PictureBlurrer&) = delete;

    // Whether the detectors could be loaded; *error says which file is missing when not.
    bool isReady(QString* error) const;
    // Blurs the picture in place (Format_RGB32, Format_ARGB32 or Format_RGB888).
    void blur(QImage& picture);
    // The exact export's way, for YUV pictures looked at through their luma plane
    // (Format_Grayscale8, read only, and only during the call). Pictures are given in
    // order; the places to blur in them (margins included) come out in the same order once
    // they are known, none or several at a time, oldest first. Detection runs on every
    // kLookAheadEveryFrames-th picture (the first included; setLookAheadPictures), and a
    // run's picture and those after it are known once kLookAheadRuns more runs are made,
    // their places drawn from all those runs: a place found again moves from the one box to
    // the other, a place no later run found is carried on as blur() carries it, and a place
    // a later run found first is covered from the run's picture on (when it appeared is not
    // known).
    std::vector<std::vector<QRect>> placesAhead(const QImage& luma);
    // The places of the pictures given and not yet returned, carried on from the last run.
    std::vector<std::vector<QRect>> finishPlaces();
    // How often placesAhead detects: on one picture in so many (measuring other choices).
    void setLookAheadPictures(int pictures);
    // Blurs places (placesAhead's of a picture) in canvas (AV_PIX_FMT_YUV420P), where the
    // picture was drawn at picture_rect (even coordinates), in each plane.
    static void blurYuv(AVFrame* canvas, const QRect& picture_rect, const std::vector<QRect>& places);
    BlurStatistics statistics() const;
    // The rectangles blurred in the last picture, margins included.
    std::vector<QRect> lastBlurredRects() const;

    // What is blurred for a place's box: the box with kMargin on each side, within the
    // picture; empty when nothing of it is in the picture.
    static QRect blurRect(const QRectF& box, QSize picture_size);

private:
    void blurInPlace(QImage& picture);
    // Detection (on every few pictures) and the places to blur in this picture, into
    // m_detectors->last_blurred.
    void track(const QImage& picture);
    // Appends the places of the oldest run's pictures (placesAhead), from that run and
    // the runs after it, and forgets it.
    void placeFirstRun(std::vector<std::vector<QRect>>& known);
    // One detection run on the picture, into the tracker and the statistics.
    void detectInto(const QImage& picture);
    // What to blur for the tracker's places runs_since (a share of a run) after its last
    // run.
    std::vector<QRect> carriedPlaces(double runs_since) const;

    struct Detectors;
    std::unique_ptr<Detectors> m_detectors;
    BlurStatistics m_statistics;
};

} // namespace trevano
