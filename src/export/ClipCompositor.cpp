/*
 * Lays the views of a clip out on output pictures and copies their pictures onto them. layout
 * picks one of three builders. singleView gives a view its own even-sized picture, sideBySide sets
 * views in a row at the main view's height, and pictureInPicture puts the other views as framed
 * insets on the main view. compose and composeYuv then walk the placements in order, so insets
 * drawn later cover the main view beneath them.
 */
#include "export/ClipCompositor.h"

#include <QPainter>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trevano {

namespace {

// The main view first, then the others in the viewer's order.
std::vector<int> drawingOrder(std::size_t view_count, int main_view) {
    // An out-of-range main view is simply not put first: with 3 views and main 2 the order is 2,
    // 0, 1, and with main 5 it is 0, 1, 2.
    std::vector<int> order;
    if (main_view >= 0 && std::size_t(main_view) < view_count)
        order.push_back(main_view);
    for (std::size_t i = 0; i < view_count; ++i)
        if (int(i) != main_view)
            order.push_back(int(i));
    return order;
}

int validMainView(std::size_t view_count, int main_view) {
    return main_view >= 0 && std::size_t(main_view) < view_count ? main_view : 0;
}

QSize usable(const QSize& size) {
    // An invalid or empty size counts as 2x2, so the aspect ratios below never divide by zero.
    return size.isValid() && !size.isEmpty() ? size : QSize(2, 2);
}

// Thin enough not to hide the picture, wide enough to be seen at 360p.
int frameWidth(int canvas_height) {
    // A canvas of 1080 rows gives 3, one of 720 rows gives 2, and fewer than 720 rows give 1.
    return std::max(1, canvas_height / 360);
}

} // namespace

int ClipCompositor::even(double value) {
    // The value is halved, rounded half away from zero and doubled: 3 gives 4, 1 gives 2, and 0.4
    // rounds to 0 and is raised to 2.
    const long rounded = std::lround(value / 2.0) * 2;
    return int(std::max(2L, rounded));
}

std::vector<ClipCanvasLayout> ClipCompositor::layout(ClipLayout layout, const std::vector<QSize>& view_sizes,
                                                     int main_view) {
    std::vector<ClipCanvasLayout> outputs;
    if (view_sizes.empty())
        return outputs;
    switch (layout) {
    case ClipLayout::EachView:
        for (std::size_t i = 0; i < view_sizes.size(); ++i)
            outputs.push_back(singleView(view_sizes, int(i)));
        break;
    case ClipLayout::SideBySide:
        outputs.push_back(sideBySide(view_sizes, main_view));
        break;
    case ClipLayout::PictureInPicture:
        outputs.push_back(pictureInPicture(view_sizes, main_view));
        break;
    }
    return outputs;
}

ClipCanvasLayout ClipCompositor::singleView(const std::vector<QSize>& view_sizes, int view) {
    // at() throws std::out_of_range for a view index outside view_sizes.
    const QSize size = usable(view_sizes.at(std::size_t(view)));
    ClipCanvasLayout canvas;
    // Rounded down to even: a picture is never scaled up for a pixel.
    canvas.size = QSize(std::max(2, size.width() & ~1), std::max(2, size.height() & ~1));
    canvas.placements.push_back({view, QRect(QPoint(0, 0), canvas.size), ClipInsetFrame::None});
    return canvas;
}

ClipCanvasLayout ClipCompositor::sideBySide(const std::vector<QSize>& view_sizes, int main_view) {
    ClipCanvasLayout canvas;
    if (view_sizes.empty())
        return canvas;
    main_view = validMainView(view_sizes.size(), main_view);
    const QSize main_size = usable(view_sizes[std::size_t(main_view)]);
    // The row height is the main view's, capped at 1080 and rounded down to even, so a main view
    // of 1440 rows gives 1080.
    const int height = std::max(2, std::min(main_size.height(), kMaxSideBySideHeight) & ~1);
    int x = 0;
    for (const int view : drawingOrder(view_sizes.size(), main_view)) {
        const QSize size = usable(view_sizes[std::size_t(view)]);
        // Each view keeps its aspect at that height: at 1080 rows a 1280x720 view is 1920 wide and
        // a 640x480 view is 1440 wide, and x runs on so the canvas width is their sum.
        const int width = even(double(size.width()) * height / size.height());
        canvas.placements.push_back({view, QRect(x, 0, width, height), ClipInsetFrame::None});
        x += width;
    }
    canvas.size = QSize(x, height);
    return canvas;
}

ClipCanvasLayout ClipCompositor::pictureInPicture(const std::vector<QSize>& view_sizes, int main_view) {
    ClipCanvasLayout canvas;
    if (view_sizes.empty())
        return canvas;
    main_view = validMainView(view_sizes.size(), main_view);
    canvas = singleView(view_sizes, main_view);
    const int width = canvas.size.width();
    const int height = canvas.size.height();
    const std::vector<int> order = drawingOrder(view_sizes.size(), main_view);
    const int inset_count = int(order.size()) - 1;
    if (inset_count == 0)
        return canvas;

    // The margin is 2 % of the width, at least 4, made even: a width of 1920 gives 38.4, hence 38.
    const int margin = even(std::max(4.0, width * 0.02));
    // When 30 % each would not fit along the bottom, they share its width.
    const int room = width - margin * (inset_count + 1);
    // At 1920 wide an inset is 576; with 5 insets, 2880 exceeds the room of 1920 - 6 x 38 = 1692,
    // so each inset gets 1692 / 5 rounded down to even, 338.
    int inset_width = even(width * kInsetWidthShare);
    if (inset_width * inset_count > room)
        inset_width = std::max(2, (room / inset_count) & ~1);
    int right = width - margin;
    for (int i = 1; i <= inset_count; ++i) {
        const int view = order[std::size_t(i)];
        const QSize size = usable(view_sizes[std::size_t(view)]);
        // Height follows the view's aspect: a 1280x720 view at 576 wide is 324 high, under the
        // lower-half limit of 502 on a 1080-row canvas.
        int inset_height = even(double(inset_width) * size.height() / size.width());
        int this_width = inset_width;
        // A tall view keeps to the lower half of the picture.
        const int lower_half = (height / 2 - margin) & ~1;
        if (inset_height > lower_half) {
            inset_height = std::max(2, lower_half);
            this_width = even(double(inset_height) * size.width() / size.height());
        }
        // The inset sits a margin above the bottom with its right edge at right; in the 1920x1080
        // example the first inset is at x 1306, y 718, and the next ends a margin to the left of
        // it.
        const QRect rect(right - this_width, height - margin - inset_height, this_width, inset_height);
        canvas.placements.push_back({view, rect, ClipInsetFrame::Light});
        right = rect.left() - margin;
    }
    return canvas;
}

void ClipCompositor::compose(const ClipCanvasLayout& layout, const std::vector<QImage>& pictures,
                             QImage& canvas) {
    const bool fast_copy = canvas.format() == QImage::Format_RGB32;
    QPainter painter;
    for (const ClipViewPlacement& placement : layout.placements) {
        if (placement.view < 0 || std::size_t(placement.view) >= pictures.size())
            continue;
        const QImage& picture = pictures[std::size_t(placement.view)];
        if (picture.isNull())
            continue;
        // The frame is a grey rectangle a little larger than the inset, filled first so that the
        // picture drawn over it leaves only a border.
        if (placement.frame == ClipInsetFrame::Light) {
            if (!painter.isActive())
                painter.begin(&canvas);
            const int frame = frameWidth(canvas.height());
            painter.fillRect(placement.rect.adjusted(-frame, -frame, frame, frame), QColor(235, 235, 235));
        }
        const QRect target = placement.rect.intersected(canvas.rect());
        // Rows are copied only when the picture is exactly the placement's size and lies wholly
        // inside the canvas, and no painter has been opened on the canvas yet; otherwise drawImage
        // scales the picture into the rect.
        if (fast_copy && picture.format() == QImage::Format_RGB32 &&
            picture.size() == placement.rect.size() && target == placement.rect && !painter.isActive()) {
            // The usual case: rows copied as they are, much cheaper than a painter's blit.
            const std::size_t row_bytes = std::size_t(target.width()) * 4;
            for (int y = 0; y < target.height(); ++y)
                std::memcpy(canvas.scanLine(target.top() + y) + std::size_t(target.left()) * 4,
                            picture.constScanLine(y), row_bytes);
            continue;
        }
        if (!painter.isActive())
            painter.begin(&canvas);
        painter.drawImage(placement.rect, picture);
    }
}

void ClipCompositor::composeYuv(const ClipCanvasLayout& layout, const std::vector<const AVFrame*>& pictures,
                                AVFrame* canvas) {
    const QRect canvas_rect(0, 0, canvas->width, canvas->height);
    // fill paints rect in all three planes: luma row by row, and chroma at half the coordinates
    // over (width + 1) / 2 samples, so a rect on even coordinates maps exactly onto its chroma.
    auto fill = [canvas](const QRect& rect, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
        for (int row = rect.top(); row <= rect.bottom(); ++row)
            std::memset(canvas->data[0] + std::ptrdiff_t(row) * canvas->linesize[0] + rect.left(), y,
                        std::size_t(rect.width()));
        const std::uint8_t chroma[2] = {u, v};
        for (int plane = 1; plane < 3; ++plane)
            for (int row = rect.top() / 2; row <= rect.bottom() / 2; ++row)
                std::memset(canvas->data[plane] + std::ptrdiff_t(row) * canvas->linesize[plane] +
                                rect.left() / 2,
                            chroma[plane - 1], std::size_t((rect.width() + 1) / 2));
    };
    for (const ClipViewPlacement& placement : layout.placements) {
        if (placement.view < 0 || std::size_t(placement.view) >= pictures.size())
            continue;
        const AVFrame* picture = pictures[std::size_t(placement.view)];
        // Null pictures and any format but YUV420P are left undrawn, as is a placement wholly
        // outside the canvas.
        if (!picture || picture->format != AV_PIX_FMT_YUV420P)
            continue;
        const QRect target = placement.rect.intersected(canvas_rect);
        if (target.isEmpty())
            continue;
        if (placement.frame == ClipInsetFrame::Light) {
            // The same light grey as the RGB frame, two pixels at least so chroma lines up.
            const int frame = std::max(2, (frameWidth(canvas->height) + 1) & ~1);
            fill(placement.rect.adjusted(-frame, -frame, frame, frame).intersected(canvas_rect), 218, 128,
                 128);
        }
        // Only the overlap of target and picture is copied, starting from the picture's top-left
        // corner, and chroma takes half the rows, rounded up.
        const int width = std::min(target.width(), picture->width);
        const int height = std::min(target.height(), picture->height);
        for (int row = 0; row < height; ++row)
            std::memcpy(canvas->data[0] + std::ptrdiff_t(target.top() + row) * canvas->linesize[0] +
                            target.left(),
                        picture->data[0] + std::ptrdiff_t(row) * picture->linesize[0], std::size_t(width));
        for (int plane = 1; plane < 3; ++plane)
            for (int row = 0; row < (height + 1) / 2; ++row)
                std::memcpy(canvas->data[plane] +
                                std::ptrdiff_t(target.top() / 2 + row) * canvas->linesize[plane] +
                                target.left() / 2,
                            picture->data[plane] + std::ptrdiff_t(row) * picture->linesize[plane],
                            std::size_t((width + 1) / 2));
    }
}

} // namespace trevano
