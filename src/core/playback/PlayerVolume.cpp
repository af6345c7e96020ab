#include "core/playback/PlayerVolume.h"

#include <cmath>

namespace trevano {

int PlayerVolume::percentFromBarPosition(int position) {
    int percent = position * 10;
    if (percent > 98 && percent != 100)
        percent = 100;
    if (percent < 0)
        percent = 0;
    return percent;
}

int PlayerVolume::levelFromPercent(int percent) {
    // 655.35 × percent is exactly a half at odd bar positions: round half to even, as the
    // recorder software always has. Computed in hundredths to stay exact.
    const long long hundredths = 65535LL * percent; // level × 100
    long long level = hundredths / 100;
    const long long remainder = hundredths % 100;
    if (remainder > 50 || (remainder == 50 && (level % 2) != 0))
        ++level;
    if (level > kMaximumLevel)
        level = kMaximumLevel;
    if (level < 0)
        level = 0;
    return static_cast<int>(level);
}

} // namespace trevano
