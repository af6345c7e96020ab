/*
 * Looks up a fixed view rectangle for each table kind, panel and layout step. The numbers are
 * window coordinates written out, not computed from an area. Only the two-file small layouts
 * involve the guide: the main view reports where the guide goes, and the rear view is placed from
 * whatever guide_left the caller passes.
 */
#include "core/playback/ViewLayoutTable.h"

#include <cmath>

namespace trevano {

namespace {

// Single files: the front view keeps the 1280:720 shape, the rear view 640:400.
int roundedWidth(int height, double width_units, double height_units) {
    // The width that gives a height the named shape, rounded to nearest: 500 high at 1280:720
    // gives 888.89, so 889.
    return static_cast<int>(std::lround(height / height_units * width_units));
}

ViewLayout twoFile(ViewPanel panel, ViewLayoutStep step, int guide_left) {
    ViewLayout layout;
    if (panel == ViewPanel::Main) {
        switch (step) {
        case ViewLayoutStep::Medium:
            layout.geometry = QRect(5, 26, 640, 480);
            layout.show_shapes = true;
            break;
        case ViewLayoutStep::Large:
            layout.geometry = QRect(0, 0, 1024, 770);
            break;
        case ViewLayoutStep::Small:
            layout.geometry = QRect(5, 26, 500, 375);
            layout.show_shapes = true;
            layout.show_guide = true;
            // 500 + 5 + 3 = 508: the guide starts 3 px right of the main view's right edge.
            layout.guide_left = layout.geometry.width() + layout.geometry.left() + 3;
            break;
        }
    } else {
        switch (step) {
        case ViewLayoutStep::Medium:
            layout.geometry = QRect(373, 25, 640, 480);
            break;
        case ViewLayoutStep::Large:
            layout.geometry = QRect(0, 0, 1024, 770);
            break;
        case ViewLayoutStep::Small:
            // The rear view starts after the guide and a 2 px gap: with guide_left 508 this is 508
            // + 3 + 2 = 513.
            layout.geometry = QRect(guide_left + ViewLayoutTable::kGuideWidth + 2, 26, 500, 375);
            break;
        }
    }
    return layout;
}

ViewLayout singleFile(ViewPanel panel, ViewLayoutStep step) {
    ViewLayout layout;
    if (panel == ViewPanel::Main) {
        const int height = step == ViewLayoutStep::Medium ? 500 : step == ViewLayoutStep::Large ? 570 : 376;
        // Heights 500, 570 and 376 give widths 889, 1013 and 668.
        layout.geometry = QRect(2, 27, roundedWidth(height, 1280, 720), height);
        return layout;
    }
    switch (step) {
    case ViewLayoutStep::Medium:
        // Right-aligned on x = 1020, so the left edge is 380.
        layout.geometry = QRect(1020 - 640, 27, 640, 400);
        break;
    case ViewLayoutStep::Large: {
        const int height = 635;
        // 635 high at 640:400 gives width 1016, so the left edge is 1020 - 1016 = 4.
        const int width = roundedWidth(height, 640, 400);
        layout.geometry = QRect(1020 - width, 27, width, height);
        break;
    }
    case ViewLayoutStep::Small: {
        const int left = 675;
        // Width 1020 - 675 - 2 = 343. The height is 343 / 640 × 400 = 214.375, rounded to 214, and
        // is centred in the 376 px band starting at y 27: top = (376 - 214) / 2 + 27 = 108.
        const int width = 1020 - left - 2;
        const int height = static_cast<int>(std::lround(width / 640.0 * 400));
        layout.geometry = QRect(left, (376 - height) / 2 + 27, width, height);
        break;
    }
    }
    return layout;
}

ViewLayout plain(ViewPanel panel, ViewLayoutStep step) {
    ViewLayout layout;
    const bool main = panel == ViewPanel::Main;
    switch (step) {
    case ViewLayoutStep::Medium:
        layout.geometry = main ? QRect(2, 27, 640, 480) : QRect(386, 27, 640, 480);
        break;
    case ViewLayoutStep::Large:
        layout.geometry = QRect(0, 0, 1024, 770);
        break;
    case ViewLayoutStep::Small:
        layout.geometry = main ? QRect(4, 30, 500, 375) : QRect(515, 30, 500, 375);
        break;
    }
    return layout;
}

} // namespace

ViewLayout ViewLayoutTable::layout(ViewTableKind kind, ViewPanel panel, ViewLayoutStep step, int guide_left) {
    switch (kind) {
    case ViewTableKind::TwoFile:
        return twoFile(panel, step, guide_left);
    case ViewTableKind::SingleFile:
        return singleFile(panel, step);
    case ViewTableKind::Plain:
        return plain(panel, step);
    }
    // Reached only for a value outside the three kinds, and gives an empty layout.
    return {};
}

} // namespace trevano
