#include "core/playback/MultiViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {

// Splits length into count pieces with gaps between them; the pixels left over by the
// division go to the last piece, so the pieces end exactly where the length does.
QList<int> splitLengths(int length, int count, int gap_px) {
    const int piece = (length - gap_px * (count - 1)) / count;
    QList<int> lengths(count, piece);
    lengths.back() = length - gap_px * (count - 1) - piece * (count - 1);
    return lengths;
}

QList<QRect> mainWithStrip(QRect area, int view_count, int main_view) {
    const int gap = MultiViewGeometry::kGap_px;
    const int others = view_count - 1;
    const QList<int> heights = splitLengths(area.height(), others, gap);
    const int cell_height = heights.front();
    // The strip takes the width a picture of the cells' height needs, but never more than
    // a third of the area: the main view stays the largest.
    const int picture_width =
        static_cast<int>(std::lround(cell_height * double(MultiViewGeometry::kPictureShape.width()) /
                                     MultiViewGeometry::kPictureShape.height()));
    const int strip_width = std::max(1, std::min(picture_width, (area.width() - gap) / 3));
    const int main_width = area.width() - gap - strip_width;
    const int strip_left = area.left() + main_width + gap;

    QList<QRect> rects(view_count);
    rects[main_view] = QRect(area.left(), area.top(), main_width, area.height());
    int top = area.top();
    int cell = 0;
    for (int view = 0; view < view_count; ++view) {
        if (view == main_view)
            continue;
        rects[view] = QRect(strip_left, top, strip_width, heights[cell]);
        top += heights[cell] + gap;
        ++cell;
    }
    return rects;
}

QList<QRect> grid(QRect area, int view_count) {
    const int gap = MultiViewGeometry::kGap_px;
    const int columns = view_count <= 4 ? 2 : 3;
    const int rows = 2;
    const QList<int> widths = splitLengths(area.width(), columns, gap);
    const QList<int> heights = splitLengths(area.height(), rows, gap);
    QList<QRect> rects;
    for (int view = 0; view < view_count; ++view) {
        const int column = view % columns;
        const int row = view / columns;
        int left = area.left();
        for (int c = 0; c < column; ++c)
            left += widths[c] + gap;
        int top = area.top();
        for (int r = 0; r < row; ++r)
            top += heights[r] + gap;
        rects.append(QRect(left, top, widths[column], heights[row]));
    }
    return rects;
}

} // namespace

QList<QRect> MultiViewGeometry::layout(QRect area, int view_count, int main_view,
                                       MultiViewArrangement arrangement) {
    if (view_count < kFewestViews || view_count > kMostViews)
        return {};
    // Each view needs at least a pixel in each direction after the gaps.
    if (area.width() < 3 * (kGap_px + 1) || area.height() < (kMostViews - 1) * (kGap_px + 1))
        return {};
    if (main_view < 0 || main_view >= view_count)
        main_view = 0;
    switch (arrangement) {
    case MultiViewArrangement::MainWithStrip:
        return mainWithStrip(area, view_count, main_view);
    case MultiViewArrangement::Grid:
        return grid(area, view_count);
    }
    return {};
}

} // namespace trevano
