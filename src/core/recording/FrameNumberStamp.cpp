/*
 * Paints the binary index band into a YuvPicture's planes. Each block's width comes from
 * blockWidth and the band's height from bandHeight, clipped to the picture. Every block is filled
 * in luma and given grey chroma.
 */
#include "core/recording/FrameNumberStamp.h"

#include <algorithm>
#include <cstring>

namespace trevano {

namespace {
constexpr std::uint8_t kNeutralChroma = 128;
} // namespace

int FrameNumberStamp::bandHeight(int picture_height) {
    // A twelfth of the height, at least 8, with the low bit cleared to make it even: 720 rows give
    // 60, and 50 rows give 8.
    return std::max(8, picture_height / 12) & ~1;
}

void FrameNumberStamp::draw(const YuvPicture& picture, std::int64_t frame_index) {
    const int block_width = blockWidth(picture.width);
    // Clipping to the picture's even height keeps a short picture from being overrun: a height of
    // 5 gives min(8, 4) = 4 rows.
    const int band_height = std::min(bandHeight(picture.height), picture.height & ~1);
    // Pictures under 32 pixels wide give blocks narrower than 2 (for example 31 / 16 = 1), so
    // nothing is drawn.
    if (block_width < 2 || band_height < 2)
        return;
    // Only the low kIndexBits bits are kept, so index 16385 is drawn as 1.
    const std::uint32_t index = static_cast<std::uint32_t>(frame_index) & ((1u << kIndexBits) - 1);
    for (int block = 0; block < kBlocks; ++block) {
        bool white = false;
        if (block < kIndexBits)
            white = (index >> block) & 1u;
        else
            white = block == kIndexBits; // the reference pair: white, then black
        const int x0 = block * block_width;
        const std::uint8_t luma = white ? kWhiteLuma : kBlackLuma;
        for (int y = 0; y < band_height; ++y)
            std::memset(picture.planes[0] + y * picture.strides[0] + x0, luma, block_width);
        // Grey chroma, so the blocks stay black and white whatever the scene drew there.
        for (int y = 0; y < band_height / 2; ++y) {
            // Chroma is half resolution in both directions; x0 and block_width are even, so
            // halving them is exact.
            std::memset(picture.planes[1] + y * picture.strides[1] + x0 / 2, kNeutralChroma, block_width / 2);
            std::memset(picture.planes[2] + y * picture.strides[2] + x0 / 2, kNeutralChroma, block_width / 2);
        }
    }
}

} // namespace trevano
