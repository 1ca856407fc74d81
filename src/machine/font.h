// Our own fonts: 8x8 glyphs for codes 0-255 and 8x16 glyphs for the text of mode 12 and of
// mode 0. Both are drawn as ASCII art in fonts/*.txt and turned into tables by the build.
#pragma once

#include <cstdint>

namespace dovrin {

// Row 0-7 of the 8x8 glyph of a code 0-255; bit 7 is the leftmost pixel. Out-of-range
// codes or rows give 0.
uint8_t romFontRow(int code, int row);

// Row 0-15 of the 8x16 glyph of a code 0-255; bit 7 is the leftmost pixel.
uint8_t tallFontRow(int code, int row);

}  // namespace dovrin
