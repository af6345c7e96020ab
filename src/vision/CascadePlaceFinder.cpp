#include "vision/CascadePlaceFinder.h"

#include "export/ClipRequest.h"

#include <QFileInfo>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {

// Fewer neighbours find more and invent more: these keep plain road pictures clean
// (measured on the demo recordings' frames, see the blurring tests).
// Each scale looked at is this much larger than the last: 1.2 finds the same places as 1.1
// on the test pictures in half the time.
constexpr double kScaleStep = 1.2;
constexpr int kFaceNeighbours = 5;
constexpr int kPlateNeighbours = 4;
// The smallest places looked for in the shrunk picture: a face of 20 px is about 60 px in
// a 1080p picture, a plate of 48 x 16 px about 145 x 48.
const cv::Size kMinFace(20, 20);
const cv::Size kMinPlate(48, 16);
// Plates are looked for in a wider grey copy: the cascade's window (60 x 20) is taller than
// a plate a tenth of the picture wide at 640 px (64 x 14), which it then misses on the
// picture it appears in; at 720 px it finds it (the blurring tests' approaching plates).
constexpr int kPlateDetectWidth_px = 720;
// OpenCV's cascades try every second position while a place is less than twice their
// window, and every position beyond: four times the tries for the same share of the
// place, half of a run's time. Plates of twice the window and more are looked for in a
// copy half as large instead, where the window is small again: every second position of
// it is every fourth of the shrunk picture, as dense for the plate's size as for the
// smallest plates. Faces are not: the face cascade misses many faces at its smallest
// window in the half-size copy (measured on the moving faces of the blurring tests).
constexpr double kHalfCopyFrom = 2.0;
// How far apart hits may be and still be one place: OpenCV's own grouping's.
constexpr double kGroupOverlap = 0.2;

// The plate cascade over the grey picture and its half-size copy: the places in the grey
// picture's pixels. The raw hits of both are grouped together as OpenCV groups them (a
// place needs so many neighbouring hits), so a plate near the sizes where the searches
// meet keeps the hits of both.
std::vector<cv::Rect> searchWithHalfCopy(cv::CascadeClassifier& cascade, cv::Size min_size, int neighbours,
                                         const cv::Mat& grey, const cv::Mat& half) {
    const cv::Size window = cascade.getOriginalWindowSize();
    const cv::Size largest_small(int(window.width * kHalfCopyFrom) - 1,
                                 int(window.height * kHalfCopyFrom) - 1);
    std::vector<cv::Rect> hits;
    cascade.detectMultiScale(grey, hits, kScaleStep, 0, 0, min_size, largest_small);
    std::vector<cv::Rect> large;
    cascade.detectMultiScale(half, large, kScaleStep, 0, 0, window);
    for (const cv::Rect& box : large)
        hits.emplace_back(box.x * 2, box.y * 2, box.width * 2, box.height * 2);
    cv::groupRectangles(hits, neighbours, kGroupOverlap);
    return hits;
}

bool load(cv::CascadeClassifier& cascade, const QString& path, QString& error) {
    // OpenCV prints and throws on a file that is not a cascade; a missing file is ours to say.
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("%1: the detector's file is missing (package opencv-data)").arg(path);
        return false;
    }
    try {
        if (cascade.load(path.toStdString()) && !cascade.empty())
            return true;
    } catch (const cv::Exception&) {
    }
    error = QStringLiteral("%1: not a detector file OpenCV can read").arg(path);
    return false;
}

} // namespace

struct CascadePlaceFinder::Cascades {
    unsigned targets = 0;
    cv::CascadeClassifier faces;
    cv::CascadeClassifier plates;
    cv::Mat halved;
    cv::Mat shrunk;
    cv::Mat grey;
    cv::Mat half;
};

CascadePlaceFinder::CascadePlaceFinder(unsigned targets, const QString& cascade_folder,
                                       const QString& face_cascade, const QString& plate_cascade)
    : m_cascades(std::make_unique<Cascades>()) {
    m_cascades->targets = targets;
    if (targets & BlurFaces)
        load(m_cascades->faces, cascade_folder + QLatin1Char('/') + face_cascade, m_error);
    if ((targets & BlurPlates) && m_error.isEmpty())
        load(m_cascades->plates, cascade_folder + QLatin1Char('/') + plate_cascade, m_error);
}

CascadePlaceFinder::~CascadePlaceFinder() = default;

bool CascadePlaceFinder::isReady(QString* error) const {
    if (error)
        *error = m_error;
    return m_error.isEmpty();
}

std::vector<BlurBox> CascadePlaceFinder::find(const QImage& given) {
    std::vector<BlurBox> found;
    if (!m_error.isEmpty() || given.isNull() || given.width() < 8 || given.height() < 8)
        return found;
    QImage converted;
    const QImage* picture = &given;
    switch (given.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB888:
    case QImage::Format_Grayscale8:
        break;
    default:
        converted = given.convertToFormat(QImage::Format_RGB32);
        picture = &converted;
    }
    const bool three_bytes = picture->format() == QImage::Format_RGB888;
    const bool grey = picture->format() == QImage::Format_Grayscale8;
    // The picture's own pixels, not copied; only read.
    const cv::Mat pixels(picture->height(), picture->width(),
                         grey          ? CV_8UC1
                         : three_bytes ? CV_8UC3
                                       : CV_8UC4,
                         const_cast<uchar*>(picture->constBits()), std::size_t(picture->bytesPerLine()));

    Cascades& c = *m_cascades;
    // A grey copy at most width_px wide, equalised; the factor from the picture to it.
    const auto greyCopy = [&](int width_px, cv::Mat& grey_copy) {
        const double scale = std::min(1.0, double(width_px) / picture->width());
        const int factor = picture->width() / width_px;
        const bool whole_blocks =
            factor > 0 && picture->width() == factor * width_px && picture->height() % factor == 0;
        if (scale < 0.5 && !whole_blocks) {
            // OpenCV averages over whole blocks quickly and over fractions of pixels slowly:
            // a picture more than twice as large is halved first (1920 to 960, then 720).
            const cv::Mat even = pixels(cv::Rect(0, 0, pixels.cols & ~1, pixels.rows & ~1));
            cv::resize(even, c.halved, cv::Size(even.cols / 2, even.rows / 2), 0, 0, cv::INTER_AREA);
            cv::resize(c.halved, c.shrunk, cv::Size(), scale * 2, scale * 2, cv::INTER_AREA);
        } else if (scale < 1.0) {
            cv::resize(pixels, c.shrunk, cv::Size(), scale, scale, cv::INTER_AREA);
        } else {
            c.shrunk = pixels;
        }
        if (grey) {
            cv::equalizeHist(c.shrunk, grey_copy);
        } else {
            // Qt's 32-bit pixels lie in memory as blue, green, red, alpha.
            cv::cvtColor(c.shrunk, grey_copy, three_bytes ? cv::COLOR_RGB2GRAY : cv::COLOR_BGRA2GRAY);
            cv::equalizeHist(grey_copy, grey_copy);
        }
        return scale;
    };
    const auto add = [&](const std::vector<cv::Rect>& boxes, double scale, BlurKind kind) {
        for (const cv::Rect& box : boxes) {
            const QRect rect(int(std::floor(box.x / scale)), int(std::floor(box.y / scale)),
                             int(std::ceil(box.width / scale)), int(std::ceil(box.height / scale)));
            found.push_back({rect.intersected(picture->rect()), kind});
        }
    };
    try {
        if (c.targets & BlurFaces) {
            const double scale = greyCopy(kDetectWidth_px, c.grey);
            std::vector<cv::Rect> boxes;
            c.faces.detectMultiScale(c.grey, boxes, kScaleStep, kFaceNeighbours, 0, kMinFace);
            add(boxes, scale, BlurKind::Face);
        }
        if (c.targets & BlurPlates) {
            const double scale = greyCopy(kPlateDetectWidth_px, c.grey);
            // Whole 2 x 2 blocks (an odd last row or column left out) are averaged quickly.
            cv::resize(c.grey(cv::Rect(0, 0, c.grey.cols & ~1, c.grey.rows & ~1)), c.half,
                       cv::Size(c.grey.cols / 2, c.grey.rows / 2), 0, 0, cv::INTER_AREA);
            add(searchWithHalfCopy(c.plates, kMinPlate, kPlateNeighbours, c.grey, c.half), scale,
                BlurKind::Plate);
        }
    } catch (const cv::Exception&) {
        // A picture OpenCV cannot take is left unblurred rather than ending the export;
        // the statistics show no detection for it.
        found.clear();
    }
    return found;
}

} // namespace trevano
