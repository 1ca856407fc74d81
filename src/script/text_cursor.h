// The geometry of the text cursor in kind-0 windows, shared by "print" and "input".
#pragma once

#include <algorithm>
#include <cstdint>

#include "windows/window_geometry.h"

namespace dovrin::text_cursor {

constexpr int kCellWidth = 8;   // pixels a character moves the cursor right
constexpr int kLineHeight = 9;  // pixels a line end moves the cursor down
constexpr int16_t kLineStartX = window_geometry::kTextOriginX;
constexpr int kGlyphOffsetX = -4;  // glyphs are drawn 4 pixels left of the cursor

// The cursor stays in 16 bits: a sum that would leave them stops at the bound.
inline int16_t saturatedSum(int16_t value, int step) {
    return static_cast<int16_t>(std::clamp(value + step, -32768, 32767));
}

}  // namespace dovrin::text_cursor
