// The desktop's icons: one for every file of \desk, seven to a column, each with its label on
// a black strip.
//
// Icon i (1 .. listingCount) has its image's top-left corner at
//   x = 30 + 120 * ((i - 1) / 7),  y = 60 * ((i - 1) % 7)
// so the first stands at (30, 0), the seventh at (30, 360) and the eighth at (150, 0). Its
// label is the entry's columns 1-8 and 9-20, each without blanks at either end, joined by a
// dot: "BOOT.BAS", "README." for a file without extension, and "BIG.DAT       1" for a file
// whose seven-digit size reaches column 20. The label's reference point is
//   labelX = x - 16 - length / 2,  labelY = y + 33
// with the black strip from (labelX + 6, labelY) to (labelX + 6 + 8 * length, labelY + 7),
// the glyphs from labelX + 7: BOOT.BAS at (30, 0) gives labelX 10 and the strip 16-80.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dovrin {

struct IconLayout {
    int16_t x = 0;  // the image's top-left corner
    int16_t y = 0;
    std::string label;
    std::string extension;  // columns 9-20 without blanks at either end
    int16_t labelX = 0;     // the bitmap text's reference point
    int16_t labelY = 0;
    bool isProgram = false;  // extension exactly "EXE" or "COM"
};

// The icon of listing entry `index` (1-based) whose text is `entry`.
IconLayout iconLayout(int16_t index, std::string_view entry);

// The listing entry whose icon's hit box holds the point, 0 for none. The box of the icon in
// column c (0, 1, ...) and row r (1-7), entry 7c + r, is the open rectangle
//   30 + 120c < x < 60 + 120c,  60r - 60 < y < 60r - 30,
// the 29 x 29 pixels inside the icon's top-left 30 x 30 square. Only the first `columns`
// columns answer, and only entries up to `listingCount`: (45, 75) is entry 2, (160, 10)
// entry 8, (285, 385) entry 21; below the seventh row (y 390 on) there is no box.
int16_t iconAt(int x, int y, int columns, int16_t listingCount);

}  // namespace dovrin
