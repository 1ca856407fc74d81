// The row bytes of our two fonts, generated at build time from fonts/font8x8.txt and
// fonts/font8x16.txt by tools/fontgen.cpp into the dovrin_fonts library.
#pragma once

#include <array>
#include <cstdint>

namespace dovrin::fonttables {

inline constexpr int glyphCount = 256;
inline constexpr int smallHeight = 8;
inline constexpr int tallHeight = 16;

// Glyph g's row r is at index g * height + r; bit 7 is the leftmost pixel.
extern const std::array<uint8_t, glyphCount * smallHeight> smallRows;
extern const std::array<uint8_t, glyphCount * tallHeight> tallRows;

}  // namespace dovrin::fonttables
