// Bitmap text: the set bits of each glyph row are drawn, so the pixels between the strokes
// keep whatever was under them.
#include "machine/bitmap_text.h"

#include "machine/display_device.h"
#include "machine/font.h"
#include "machine/mouse_driver.h"

namespace dovrin {

void drawBitmapText(DisplayDevice& display, MouseDriver& mouse, TextOrigin origin, int16_t x,
                    int16_t y, std::string_view text, int colour) {
    mouse.mouseHide();
    // Plain int arithmetic: an origin plus x plus 8 per character can pass 32767, and such
    // pixels are simply off the screen.
    const int left = origin.left + x;
    const int top = origin.top + y;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const int code = static_cast<unsigned char>(text[index]);
        // Character i (counted from 1) starts at column x + 8 * i - 1, so the first glyph's
        // leftmost column is x + 7.
        const int glyphLeft = left + 8 * (static_cast<int>(index) + 1) - 1;
        for (int row = 0; row < 8; ++row) {
            display.drawBitRow(glyphLeft, top + row, romFontRow(code, row), colour);
        }
    }
    mouse.mouseShow();
}

}  // namespace dovrin
