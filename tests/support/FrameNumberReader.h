#pragma once

// Reads the index a picture written with FrameNumbers::Stamped carries, from what a view
// painted: for measurements and tests of what is on screen.

#include "core/recording/FrameNumberStamp.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdint>

namespace trevano::test {

// picture: the area of the image the recording's picture fills (the view's picture
// rectangle, without the black bars); picture_width/height: the recording's own size,
// which fixes where the blocks are. -1 when the row cannot be read (no picture, a picture
// without the row, or the reference blocks too close to tell black from white).
inline int readFrameNumber(const QImage& image, QRect picture, int picture_width, int picture_height) {
    picture &= image.rect();
    if (image.isNull() || picture.isEmpty() || picture_width <= 0 || picture_height <= 0)
        return -1;
    const double scale_x = double(picture.width()) / picture_width;
    const double scale_y = double(picture.height()) / picture_height;
    const double block_width = FrameNumberStamp::blockWidth(picture_width) * scale_x;
    const double band_height = FrameNumberStamp::bandHeight(picture_height) * scale_y;
    if (block_width < 3 || band_height < 3)
        return -1;
    // The mean grey of the middle half of a block, away from edges blurred by scaling.
    const auto blockGrey = [&](int block) {
        const int x0 = picture.left() + int(block * block_width + block_width / 4);
        const int x1 = picture.left() + int((block + 1) * block_width - block_width / 4);
        const int y0 = picture.top() + int(band_height / 4);
        const int y1 = picture.top() + int(band_height * 3 / 4);
        long sum = 0;
        long count = 0;
        for (int y = y0; y < std::max(y1, y0 + 1); ++y) {
            for (int x = x0; x < std::max(x1, x0 + 1); ++x) {
                sum += qGray(image.pixel(x, y));
                ++count;
            }
        }
        return count > 0 ? int(sum / count) : 0;
    };
    const int white = blockGrey(FrameNumberStamp::kIndexBits);
    const int black = blockGrey(FrameNumberStamp::kIndexBits + 1);
    if (white - black < 100)
        return -1;
    const int threshold = (white + black) / 2;
    int index = 0;
    for (int bit = 0; bit < FrameNumberStamp::kIndexBits; ++bit) {
        if (blockGrey(bit) > threshold)
            index |= 1 << bit;
    }
    return index;
}

} // namespace trevano::test
