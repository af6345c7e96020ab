#pragma once

#include "export/ClipRequest.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

struct AVFrame;

namespace trevano {

enum class ClipInsetFrame { None, Light };

// Where one view's picture goes in an output picture. The view's pictures are converted
// straight to rect.size(), so drawing them is a plain copy.
struct ClipViewPlacement {
    int view = 0; // index into ClipRequest::views
    QRect rect;
    ClipInsetFrame frame = ClipInsetFrame::None;
};

// One output file's pictures: their size (even, as 4:2:0 needs) and the views in the
// order they are drawn.
struct ClipCanvasLayout {
    QSize size;
    std::vector<ClipViewPlacement> placements;
};

// Lays the views of a clip out in its pictures and draws them there. Geometry only: the
// pictures come from the views' sources already at their placement's size.
//
//     auto outputs = ClipCompositor::layout(ClipLayout::SideBySide, {{1920, 1080}, {1280, 720}}, 0);
//     // one output of 3840x1080: front at (0,0) 1920x1080, rear at (1920,0) 1920x1080
class ClipCompositor {
public:
    // Side by side, every view is scaled to the main view's height, capped here.
    static constexpr int kMaxSideBySideHeight = 1080;
    // Picture in picture: an inset is this share of the main view's width.
    static constexpr double kInsetWidthShare = 0.30;
    // Insets stack leftwards from the lower-right corner and keep to the lower half: the
    // overlay draws its readouts and its map along the top.

    // The outputs of a layout: one for SideBySide and PictureInPicture, one per view for
    // EachView. view_sizes are the views' picture sizes (the decoded size, square pixels).
    static std::vector<ClipCanvasLayout> layout(ClipLayout layout, const std::vector<QSize>& view_sizes,
                                                int main_view);

    static ClipCanvasLayout sideBySide(const std::vector<QSize>& view_sizes, int main_view);
    static ClipCanvasLayout pictureInPicture(const std::vector<QSize>& view_sizes, int main_view);
    static ClipCanvasLayout singleView(const std::vector<QSize>& view_sizes, int view);

    // Draws each placement's picture (pictures[placement.view], of the placement's size)
    // into canvas, which has the layout's size. Parts no picture covers are left as they were.
    static void compose(const ClipCanvasLayout& layout, const std::vector<QImage>& pictures, QImage& canvas);

    // The same for YUV 4:2:0 pictures (pictures[placement.view], AV_PIX_FMT_YUV420P of the
    // placement's size) into a YUV 4:2:0 canvas: planes copied row by row, no colour
    // conversion. Placements sit on even coordinates, so the chroma lines up.
    static void composeYuv(const ClipCanvasLayout& layout, const std::vector<const AVFrame*>& pictures,
                           AVFrame* canvas);

    // The nearest even number not below 2: 4:2:0 pictures need even sizes.
    static int even(double value);
};

} // namespace trevano
