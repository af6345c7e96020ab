// The vision module's one exported symbol: the table of what it does for the export.

#include "export/VisionFunctions.h"
#include "vision/CascadePlaceFinder.h"
#include "vision/RegionBlur.h"

#include <opencv2/core.hpp>

namespace {

std::unique_ptr<trevano::PlaceFinder> makeFinder(unsigned targets, const QString& cascade_folder,
                                                 const QString& face_cascade, const QString& plate_cascade) {
    // Each view's detection already runs on a thread of its own, beside the decoders and
    // the encoder, which keep every core busy: OpenCV's own threads only added switching
    // (an exact export with blurring took 1-4 % less time and processor time without them,
    // in three interleaved rounds). OpenCV is used by nothing else in the process.
    // Once, whichever view's thread makes the first finder.
    static const bool one_thread = [] {
        cv::setNumThreads(1);
        return true;
    }();
    (void)one_thread;
    return std::make_unique<trevano::CascadePlaceFinder>(targets, cascade_folder, face_cascade,
                                                         plate_cascade);
}

const trevano::VisionFunctions kFunctions{
    trevano::VisionFunctions::kVersion,
    &makeFinder,
    &trevano::RegionBlur::blur,
};

} // namespace

extern "C" Q_DECL_EXPORT const trevano::VisionFunctions* trevano_vision_functions() {
    return &kFunctions;
}
