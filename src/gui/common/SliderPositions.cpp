#include "gui/common/SliderPositions.h"

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace trevano {

namespace {

QRect handleRectOf(const QSlider& bar) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.minimum();
    return bar.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &bar);
}

} // namespace

int SliderPositions::xOf(const QSlider& bar, std::uint32_t position_ms) {
    const QRect handle = handleRectOf(bar);
    const int span = std::max(1, bar.width() - handle.width());
    const int value = static_cast<int>(
        std::min<std::uint32_t>(position_ms, static_cast<std::uint32_t>(std::max(0, bar.maximum()))));
    return handle.width() / 2 + QStyle::sliderPositionFromValue(bar.minimum(), bar.maximum(), value, span);
}

std::uint32_t SliderPositions::positionAt(const QSlider& bar, int x) {
    const QRect handle = handleRectOf(bar);
    const int span = std::max(1, bar.width() - handle.width());
    return static_cast<std::uint32_t>(std::max(
        0, QStyle::sliderValueFromPosition(bar.minimum(), bar.maximum(), x - handle.width() / 2, span)));
}

} // namespace trevano
