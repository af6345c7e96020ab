#pragma once

#include "core/recording/DashcamSceneRenderer.h"

#include <cstdint>

namespace trevano {

// A band of black and white blocks across the top of a picture that spells the
// picture's index in binary, so a measurement can read which picture a view shows from
// what is on screen. The blocks are wide and tall enough to be read after the view has
// scaled the picture down to a quarter of its width and after lossy coding: each block
// is read from the mean brightness of its middle, against a white and a black block
// that close the row.
class FrameNumberStamp {
public:
    // Index bits, least significant first: 2^14 pictures are over nine minutes at 30/s.
    static constexpr int kIndexBits = 14;
    // The index blocks, then the white block, then the black one.
    static constexpr int kBlocks = kIndexBits + 2;
    static constexpr std::uint8_t kWhiteLuma = 235;
    static constexpr std::uint8_t kBlackLuma = 16;

    // The band's height in a picture of that height (even, at least 8 rows).
    static int bandHeight(int picture_height);
    // One block's width in a picture of that width (even, so the chroma lines up); the
    // row starts at the left edge.
    static int blockWidth(int picture_width) { return (picture_width / kBlocks) & ~1; }

    // Draws the index (modulo 2^kIndexBits) over the top of the picture.
    static void draw(const YuvPicture& picture, std::int64_t frame_index);
};

} // namespace trevano
