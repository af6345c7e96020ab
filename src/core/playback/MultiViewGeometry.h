#pragma once

#include "core/playback/MultiViewArrangement.h"

#include <QList>
#include <QRect>
#include <QSize>

namespace trevano {

// Where each view of a recording with three to six views goes in the video area. The
// views paint their pictures letterboxed, so a rectangle of another shape than the
// picture only adds black bars; the rectangles never overlap and stay inside the area.
class MultiViewGeometry {
public:
    static constexpr int kFewestViews = 3;
    static constexpr int kMostViews = 6;
    // Black between neighbouring views, so two pictures never touch.
    static constexpr int kGap_px = 2;
    // Most cameras record 16:9; the strip is as wide as such a picture of its cells' height.
    static constexpr QSize kPictureShape{16, 9};

    // One rectangle per view, in view order. MainWithStrip: the main view fills the left
    // side of the area at its full height, the others in view order in a column on the
    // right. Grid: 2 x 2 cells for three or four views, 3 x 2 for five or six, in view order
    // row by row (the main view keeps its cell). Empty for a view count outside 3..6 or an
    // empty area; a main view outside the count counts as the first.
    static QList<QRect> layout(QRect area, int view_count, int main_view, MultiViewArrangement arrangement);

    static MultiViewArrangement toggled(MultiViewArrangement arrangement) {
        return arrangement == MultiViewArrangement::MainWithStrip ? MultiViewArrangement::Grid
                                                                  : MultiViewArrangement::MainWithStrip;
    }
};

} // namespace trevano
