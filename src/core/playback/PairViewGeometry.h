#pragma once

#include <QMargins>
#include <QRect>

namespace trevano {

// The two view panels of a recording of one or two views.
enum class ViewPanel { Main, Sub };

// How the two views share the video area. A double-click on a view moves one step on,
// with that view as the one it is about; the last step leads back to the first.
enum class PairLayoutStep {
    SideBySide, // both views, the same size, side by side
    Emphasised, // the view double-clicked twice as wide as the other, each on its own side
    Alone,      // the view double-clicked fills the area, the other is not shown
    FullScreen, // as Alone, on the whole screen (the window's controls in a bar over it)
};

// Whether the thin line between the two views is drawn (front and rear files: it marks
// where one camera's picture ends).
enum class ViewGuide { Hidden, Shown };

// Where the two views go; an empty rectangle is a view (or guide) not shown.
struct PairLayout {
    QRect main;
    QRect sub;
    QRect guide;
};

// Lays out the two views in any area, the window's at any size or the whole screen. The
// views never overlap and stay inside the area; each view paints its picture in the
// picture's own shape, with black bars where the rectangle's shape differs.
class PairViewGeometry {
public:
    // Room kept free inside the window's video area (none on a full screen); with the
    // window at its first size the views are 500 x 375 at (5, 26) and (513, 26).
    static constexpr QMargins kWindowMargins{5, 3, 5, 4};
    static constexpr QMargins kFullScreenMargins{0, 0, 0, 0};
    static constexpr int kGuideWidth = 3;
    // Between two views: 3 px, the guide's width, 2 px.
    static constexpr int kGap_px = 3 + kGuideWidth + 2;

    // area: the video area; the views lie inside it less the margins, the guide runs its
    // whole height. Empty rectangles for an area too small to hold the views.
    static PairLayout layout(QRect area, QMargins margins, PairLayoutStep step, ViewPanel focus,
                             ViewGuide guide);

    static PairLayoutStep next(PairLayoutStep step) {
        return static_cast<PairLayoutStep>((static_cast<int>(step) + 1) % 4);
    }
};

} // namespace trevano
