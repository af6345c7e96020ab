#pragma once

#include "export/PixelPlane.h"
#include "export/PlaceFinder.h"

#include <QRect>
#include <QString>

#include <memory>

namespace trevano {

// What the vision module (libtrevano-vision.so, OpenCV's object detection and filters)
// gives the export: the module exports one C function, kEntryName, that returns its table.
// The program loads the module on first use (VisionModule), so OpenCV and the libraries it
// brings are loaded only by an export that blurs, never at start-up.
struct VisionFunctions {
    // Raised with every change of this table; the loader refuses a module of another.
    static constexpr int kVersion = 1;
    static constexpr const char* kEntryName = "trevano_vision_functions";
    using Entry = const VisionFunctions* (*)();

    int version = 0;
    // A finder of the targets' places (BlurTarget flags) with the cascade files face_cascade
    // and plate_cascade of cascade_folder; never null (a file that cannot be read makes a
    // finder that is not ready and says why).
    std::unique_ptr<PlaceFinder> (*make_finder)(unsigned targets, const QString& cascade_folder,
                                                const QString& face_cascade,
                                                const QString& plate_cascade) = nullptr;
    // Blurs rect of the plane strongly (features a tenth of its height are gone), in place;
    // rect lies inside the plane.
    void (*blur_region)(const PixelPlane& plane, const QRect& rect) = nullptr;
};

} // namespace trevano
