// The picture a host shows, saves and records: a copy of the shell's frame in its palette's
// colours, with the mouse pointer (our own arrow) drawn over it at 1x while the driver shows
// it. The window host and the headless host's screenshots draw the same arrow.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/host.h"

namespace dovrin {

// A frame that outlives the presentFrame call that offered it.
struct FrameCopy {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;                        // palette indices, row by row
    std::array<std::array<uint8_t, 3>, 256> palette{};  // 6-bit components
    bool pointerVisible = false;
    int16_t pointerX = 0;  // in the frame's pixels
    int16_t pointerY = 0;

    void assign(const FrameView& frame);
};

enum class PointerInk { Outline, Fill };

// The arrow: its hot spot is its top-left pixel.
constexpr int kPointerWidth = 11;
constexpr int kPointerHeight = 19;

// Calls paint(x, y, ink) for every pixel of the arrow with its hot spot at (hotX, hotY) that
// falls on a width x height picture.
template <typename Paint>
void forEachPointerPixel(int hotX, int hotY, int width, int height, Paint paint);

// The palette entry closest to the given 6-bit colour, by squared distance (the first of
// equals).
uint8_t nearestPaletteEntry(const std::array<std::array<uint8_t, 3>, 256>& palette, int red,
                            int green, int blue);

// 0xRRGGBB of a 6-bit palette entry, each component scaled as c * 255 / 63.
uint32_t paletteColour(const std::array<uint8_t, 3>& entry);

// The frame in colours, 0xRRGGBB a pixel, with the pointer in black and white.
void composePicture(const FrameCopy& frame, std::vector<uint32_t>& rgb);

// The frame as palette indices with the pointer in the entries nearest to black and white,
// for a recording whose frames keep the palette.
void composeIndexedPicture(const FrameCopy& frame, std::vector<uint8_t>& indices);

// --- the arrow's shape ---

namespace pointer_shape {
// 'X' outline, '.' fill, ' ' see-through.
constexpr std::array<const char*, kPointerHeight> kRows = {
    "X          ", "XX         ", "X.X        ", "X..X       ", "X...X      ",
    "X....X     ", "X.....X    ", "X......X   ", "X.......X  ", "X........X ",
    "X.....XXXXX", "X..X..X    ", "X.X X..X   ", "XX  X..X   ", "X    X..X  ",
    "     X..X  ", "      X..X ", "      X..X ", "       XX  ",
};
}  // namespace pointer_shape

template <typename Paint>
void forEachPointerPixel(int hotX, int hotY, int width, int height, Paint paint) {
    for (int row = 0; row < kPointerHeight; ++row) {
        const int y = hotY + row;
        if (y < 0 || y >= height) {
            continue;
        }
        for (int column = 0; column < kPointerWidth; ++column) {
            const char mark = pointer_shape::kRows[static_cast<std::size_t>(row)][column];
            const int x = hotX + column;
            if (mark == ' ' || x < 0 || x >= width) {
                continue;
            }
            paint(x, y, mark == 'X' ? PointerInk::Outline : PointerInk::Fill);
        }
    }
}

}  // namespace dovrin
