#pragma once

#include <cstdint>

namespace trevano {

// A 5 x 7 pixel font for the text the recorder burns into its pictures (upper-case
// letters, digits and a little punctuation). Core code has no painter, so overlays are
// drawn straight into the luma plane.
class BitmapFont {
public:
    static constexpr int kGlyphWidth = 5;
    static constexpr int kGlyphHeight = 7;

    // Row bits of a character, most significant of the low five bits on the left; unknown
    // characters are blank. Lower-case letters are drawn as upper-case.
    static const std::uint8_t* glyph(char character);

    // Draws text into an 8-bit plane with each font pixel scale x scale plane pixels;
    // clipped to the plane.
    static void draw(std::uint8_t* plane, int stride, int width, int height, int x, int y, int scale,
                     const char* text, std::uint8_t value);
    static int textWidth(const char* text, int scale);
};

} // namespace trevano
