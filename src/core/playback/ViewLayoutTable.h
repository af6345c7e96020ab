#pragma once

#include <QRect>

namespace trevano {

// Which set of view sizes is in force: front/rear file pairs, single files holding
// both views, or neither.
enum class ViewTableKind { TwoFile, SingleFile, Plain };
enum class ViewPanel { Main, Sub };
// The layout a panel's step names: 0 medium, 1 large, 2 small.
enum class ViewLayoutStep { Medium = 0, Large = 1, Small = 2 };

// One application of a layout to a view panel.
struct ViewLayout {
    QRect geometry;
    // Two-file main view: the black corner shapes are shown.
    bool show_shapes = false;
    // Two-file small main view: the vertical guide between the views is shown at this left.
    bool show_guide = false;
    int guide_left = 0;
};

class ViewLayoutTable {
public:
    static constexpr int kGuideWidth = 3;
    static constexpr int kGuideDefaultLeft = 488;

    static ViewTableKind kindFor(bool rear_files, bool single_file_mode) {
        return rear_files ? ViewTableKind::TwoFile : single_file_mode ? ViewTableKind::SingleFile : ViewTableKind::Plain;
    }
    // guide_left: the guide's current left, which the two-file small rear view sits beside.
    static ViewLayout layout(ViewTableKind kind, ViewPanel panel, ViewLayoutStep step, int guide_left);

    static ViewLayoutStep next(ViewLayoutStep step) { return static_cast<ViewLayoutStep>((static_cast<int>(step) + 1) % 3); }
    static ViewLayoutStep previous(ViewLayoutStep step) {
        return static_cast<ViewLayoutStep>((static_cast<int>(step) + 2) % 3);
    }
};

} // namespace trevano
