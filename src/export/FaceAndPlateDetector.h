#pragma once

#include "export/BlurBox.h"
#include "export/PlaceFinder.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

namespace trevano {

// Finds faces and number plates with OpenCV's cascades (Debian's opencv-data), through the
// vision module (VisionModule), loaded by the first detector made.
class FaceAndPlateDetector {
public:
    // The cascades chosen by measurement on the demo road with drawn faces and plates (the
    // blurring tests print it): the default frontal face cascade finds what alt and alt2
    // find in less time, and the small faces the LBP one misses; the plate cascade finds
    // every plate, the 16-stage one hardly any. None of them hits a plain road picture.
    static QString faceCascadeName() { return QStringLiteral("haarcascade_frontalface_default.xml"); }
    static QString plateCascadeName() { return QStringLiteral("haarcascade_russian_plate_number.xml"); }
    // The folder Debian keeps them in (set when building).
    static QString cascadeFolder();

    // targets: BlurTarget flags. The cascades come from cascade_folder; face_cascade and
    // plate_cascade name other files of it (for measuring the alternatives).
    explicit FaceAndPlateDetector(unsigned targets, const QString& cascade_folder = cascadeFolder(),
                                  const QString& face_cascade = faceCascadeName(),
                                  const QString& plate_cascade = plateCascadeName());
    ~FaceAndPlateDetector();
    FaceAndPlateDetector(const FaceAndPlateDetector&) = delete;
    FaceAndPlateDetector& operator=(const FaceAndPlateDetector&) = delete;

    // Whether the module and every cascade the targets need were loaded; *error names the
    // file when not.
    bool isReady(QString* error) const;
    // The faces and plates of the picture, in its pixels (Format_RGB32, Format_ARGB32,
    // Format_ARGB32_Premultiplied, Format_RGB888, or Format_Grayscale8 such as a YUV
    // picture's luma plane; other formats are converted first).
    std::vector<BlurBox> detect(const QImage& picture);

private:
    std::unique_ptr<PlaceFinder> m_finder; // null without the module
    QString m_error;
};

} // namespace trevano
