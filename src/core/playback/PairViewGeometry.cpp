#include "core/playback/PairViewGeometry.h"

namespace trevano {

PairLayout PairViewGeometry::layout(QRect area, QMargins margins, PairLayoutStep step, ViewPanel focus,
                                    ViewGuide guide) {
    PairLayout layout;
    const QRect inner = area.marginsRemoved(margins);
    if (inner.width() < kGap_px + 2 || inner.height() < 1)
        return layout;
    if (step == PairLayoutStep::Alone || step == PairLayoutStep::FullScreen) {
        (focus == ViewPanel::Main ? layout.main : layout.sub) = inner;
        return layout;
    }
    const int shared = inner.width() - kGap_px;
    // Side by side the two halves; emphasised, two thirds for the view it is about. The
    // main view stays on the left, the rear view on the right.
    int main_width = shared / 2;
    if (step == PairLayoutStep::Emphasised)
        main_width = focus == ViewPanel::Main ? shared * 2 / 3 : shared - shared * 2 / 3;
    const int sub_width = shared - main_width;
    layout.main = QRect(inner.left(), inner.top(), main_width, inner.height());
    layout.sub = QRect(layout.main.right() + 1 + kGap_px, inner.top(), sub_width, inner.height());
    if (guide == ViewGuide::Shown)
        layout.guide = QRect(layout.main.right() + 1 + 3, area.top(), kGuideWidth, area.height());
    return layout;
}

} // namespace trevano
