// The vision module's one exported symbol: the table of what it does for the export.

#include "export/VisionFunctions.h"
#include "vision/CascadePlaceFinder.h"
#include "vision/RegionBlur.h"

namespace {

std::unique_ptr<trevano::PlaceFinder> makeFinder(unsigned targets, const QString& cascade_folder,
                                                 const QString& face_cascade, const QString& plate_cascade) {
    return std::make_unique<trevano::CascadePlaceFinder>(targets, cascade_folder, face_cascade, plate_cascade);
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
