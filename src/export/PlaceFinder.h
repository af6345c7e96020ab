#pragma once

#include "export/BlurBox.h"

#include <QImage>
#include <QString>

#include <vector>

namespace trevano {

// Finds the places to blur (faces, number plates) in whole pictures. The cascades that do
// it live in the vision module (VisionModule), which makes the finder; the export only
// holds it through this interface.
class PlaceFinder {
public:
    virtual ~PlaceFinder() = default;

    // Whether every detector the targets need was loaded; *error names the file when not.
    virtual bool isReady(QString* error) const = 0;
    // The faces and plates of the picture, in its pixels (Format_RGB32, Format_ARGB32,
    // Format_ARGB32_Premultiplied, Format_RGB888, or Format_Grayscale8 such as a YUV
    // picture's luma plane; other formats are converted first).
    virtual std::vector<BlurBox> find(const QImage& picture) = 0;
};

} // namespace trevano
