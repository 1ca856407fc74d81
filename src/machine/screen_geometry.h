// The display modes of the PC and the size of the desktop's screen, in one place.
#pragma once

#include <cstdint>

namespace dovrin {

// A display mode by its BIOS number. The configuration may name any number; one that is none
// of these is kept as written and sets no mode.
enum class DisplayMode : int16_t {
    Text = 0,            // 80 x 25 text, shown as 640 x 400 with 8 x 16 cells
    Low16Colours = 7,    // 320 x 200, 16 colours, 8 x 8 cells
    High16Colours = 12,  // 640 x 480, 16 colours, 8 x 16 cells: the desktop's mode
    Low256Colours = 13,  // 320 x 200, 256 colours, 8 x 8 cells: the full-screen view
};

namespace screen_geometry {

// The screen of mode 12, which the desktop, the pointer and a dragged window stay on.
constexpr int16_t kWidth = 640;
constexpr int16_t kHeight = 480;
constexpr int16_t kLastColumn = kWidth - 1;  // 639
constexpr int16_t kLastRow = kHeight - 1;    // 479

}  // namespace screen_geometry

}  // namespace dovrin
