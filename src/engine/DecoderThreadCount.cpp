#include "engine/DecoderThreadCount.h"

#include <algorithm>

namespace trevano {

int DecoderThreadCount::forViews(int views, int cores) {
    return std::clamp(std::max(cores, 1) / std::max(views, 1), 1, kMostThreads);
}

} // namespace trevano
