#include "export/FaceAndPlateDetector.h"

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

struct FaceAndPlateDetector::Cascades {
    unsigned targets = 0;
    cv::CascadeClassifier faces;
    cv::CascadeClassifier plates;
    cv::Mat shrunk;
    cv::Mat grey;
};

QString FaceAndPlateDetector::cascadeFolder() {
    return QStringLiteral(TREVANO_CASCADE_DIR);
}

FaceAndPlateDetector::FaceAndPlateDetector(unsigned targets, const QString& cascade_folder,
                                           const QString& face_cascade, const QString& plate_cascade)
    : m_cascades(std::make_unique<Cascades>()) {
    m_cascades->targets = targets;
    if (targets & BlurFaces)
        load(m_cascades->faces, cascade_folder + QLatin1Char('/') + face_cascade, m_error);
    if ((targets & BlurPlates) && m_error.isEmpty())
        load(m_cascades->plates, cascade_folder + QLatin1Char('/') + plate_cascade, m_error);
}

FaceAndPlateDetector::~FaceAndPlateDetector() = default;

bool FaceAndPlateDetector::isReady(QString* error) const {
    if (error)
        *error = m_error;
    return m_error.isEmpty();
}

std::vector<BlurBox> FaceAndPlateDetector::detect(const QImage& given) {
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
        break;
    default:
        converted = given.convertToFormat(QImage::Format_RGB32);
        picture = &converted;
    }
    const bool three_bytes = picture->format() == QImage::Format_RGB888;
    // The picture's own pixels, not copied; only read.
    const cv::Mat pixels(picture->height(), picture->width(), three_bytes ? CV_8UC3 : CV_8UC4,
                         const_cast<uchar*>(picture->constBits()), std::size_t(picture->bytesPerLine()));

    const double scale = std::min(1.0, double(kDetectWidth_px) / picture->width());
    Cascades& c = *m_cascades;
    try {
        if (scale < 1.0)
            cv::resize(pixels, c.shrunk, cv::Size(), scale, scale, cv::INTER_AREA);
        else
            c.shrunk = pixels;
        // Qt's 32-bit pixels lie in memory as blue, green, red, alpha.
        cv::cvtColor(c.shrunk, c.grey, three_bytes ? cv::COLOR_RGB2GRAY : cv::COLOR_BGRA2GRAY);
        cv::equalizeHist(c.grey, c.grey);

        const auto add = [&](const std::vector<cv::Rect>& boxes, BlurKind kind) {
            for (const cv::Rect& box : boxes) {
                const QRect rect(int(std::floor(box.x / scale)), int(std::floor(box.y / scale)),
                                 int(std::ceil(box.width / scale)), int(std::ceil(box.height / scale)));
                found.push_back({rect.intersected(picture->rect()), kind});
            }
        };
        std::vector<cv::Rect> boxes;
        if (c.targets & BlurFaces) {
            c.faces.detectMultiScale(c.grey, boxes, kScaleStep, kFaceNeighbours, 0, kMinFace);
            add(boxes, BlurKind::Face);
        }
        if (c.targets & BlurPlates) {
            boxes.clear();
            c.plates.detectMultiScale(c.grey, boxes, kScaleStep, kPlateNeighbours, 0, kMinPlate);
            add(boxes, BlurKind::Plate);
        }
    } catch (const cv::Exception&) {
        // A picture OpenCV cannot take is left unblurred rather than ending the export;
        // the statistics show no detection for it.
        found.clear();
    }
    return found;
}

} // namespace trevano
