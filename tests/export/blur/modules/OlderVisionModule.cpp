// A vision module of another version of the program: its table is not this one's.
#include "export/VisionFunctions.h"

namespace {
const trevano::VisionFunctions kOlder{trevano::VisionFunctions::kVersion - 1, nullptr, nullptr};
}

extern "C" Q_DECL_EXPORT const trevano::VisionFunctions* trevano_vision_functions() {
    return &kOlder;
}
