// Text drawn from the 8x8 font, its set bits only, so that it can stand anywhere on the screen
// and inside windows without disturbing the pixels around the glyphs.
#pragma once

#include <cstdint>
#include <string_view>

namespace dovrin {

class DisplayDevice;
class MouseDriver;

// The corner that window-relative text is measured from: (0, 0) for the desktop.
struct TextOrigin {
    int16_t left = 0;
    int16_t top = 0;
};

// Draws the text with the first glyph's leftmost column at origin.left + x + 7 and its rows
// at origin.top + y to + 7, 8 pixels a character; only the set bits of a glyph are drawn.
void drawBitmapText(DisplayDevice& display, MouseDriver& mouse, TextOrigin origin, int16_t x,
                    int16_t y, std::string_view text, int colour);

}  // namespace dovrin
