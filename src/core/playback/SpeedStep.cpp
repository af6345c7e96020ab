/*
 * Moves the speed step one at a time within kMinimum..kMaximum and names the speed pictures from
 * the step's sign and size.
 */
#include "core/playback/SpeedStep.h"

#include <cstdlib>

namespace trevano {

bool SpeedStep::slower() {
    if (step_ <= kMinimum)
        return false;
    --step_;
    return true;
}

bool SpeedStep::faster() {
    if (step_ >= kMaximum)
        return false;
    ++step_;
    return true;
}

QString SpeedStep::largePicture() const {
    if (step_ == 0)
        return {};
    // Step -3 gives "speed_minus3", step 2 gives "speed_plus2".
    return (step_ < 0 ? QStringLiteral("speed_minus") : QStringLiteral("speed_plus")) + QString::number(std::abs(step_));
}

QString SpeedStep::smallPicture() const {
    // Unlike the large picture, the small one has a name at 100 %.
    if (step_ == 0)
        return QStringLiteral("speed1_0");
    return (step_ < 0 ? QStringLiteral("speed1_minus") : QStringLiteral("speed1_plus")) +
           QString::number(std::abs(step_));
}

} // namespace trevano
