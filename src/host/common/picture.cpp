// Frame copies and the picture with the pointer over it.
#include "host/common/picture.h"

#include <algorithm>
#include <cstring>

namespace dovrin {

// Takes the smallest squared distance over the three components; the strict comparison lets the
// lowest index win a tie. The colour must be on the palette's own scale, 0-63 in the calls below.
uint8_t nearestPaletteEntry(const std::array<std::array<uint8_t, 3>, 256>& palette, int red,
                            int green, int blue) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const auto& entry = palette[static_cast<std::size_t>(i)];
        const int dr = entry[0] - red;
        const int dg = entry[1] - green;
        const int db = entry[2] - blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<uint8_t>(best);
}

// Negative sizes become 0, which gives an empty picture. The pixels are read as rows of exactly
// width bytes with no gap between them. A frame without a palette leaves the one from the previous
// assign in place.
void FrameCopy::assign(const FrameView& frame) {
    width = std::max(frame.width, 0);
    height = std::max(frame.height, 0);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    pixels.resize(count);
    if (frame.pixels != nullptr && count > 0) {
        std::memcpy(pixels.data(), frame.pixels, count);
    }
    if (frame.palette != nullptr) {
        palette = *frame.palette;
    }
    pointerVisible = frame.pointerVisible;
    pointerX = frame.pointerX;
    pointerY = frame.pointerY;
}

uint32_t paletteColour(const std::array<uint8_t, 3>& entry) {
    const auto scale = [](uint8_t component) {
        // Stretches six bits to eight, rounding down: 63 gives 255, 32 gives 129 and 0 stays 0.
        // The mask drops the higher bits, so the result always fits its byte.
        return static_cast<uint32_t>((component & 0x3F) * 255 / 63);
    };
    return (scale(entry[0]) << 16) | (scale(entry[1]) << 8) | scale(entry[2]);
}

void composePicture(const FrameCopy& frame, std::vector<uint32_t>& rgb) {
    // Converting the 256 entries once leaves one table read per pixel, and a byte index cannot run
    // past the table.
    std::array<uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = paletteColour(frame.palette[i]);
    }
    rgb.resize(frame.pixels.size());
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        rgb[i] = colours[frame.pixels[i]];
    }
    // Drawn after the pixels, which would otherwise overwrite it. The callback does no bounds
    // check and relies on coordinates inside the width and height passed along.
    if (frame.pointerVisible) {
        forEachPointerPixel(frame.pointerX, frame.pointerY, frame.width, frame.height,
                            [&](int x, int y, PointerInk ink) {
                                rgb[static_cast<std::size_t>(y) * frame.width + x] =
                                    ink == PointerInk::Outline ? 0x000000 : 0xFFFFFF;
                            });
    }
}

void composeIndexedPicture(const FrameCopy& frame, std::vector<uint8_t>& indices) {
    indices = frame.pixels;
    if (frame.pointerVisible) {
        // An indexed picture can only use colours its palette has, so the pointer takes the
        // entries closest to black and white. They may not be pure: if the brightest grey is 60,
        // 60, 60, the fill can come out in that grey.
        const uint8_t black = nearestPaletteEntry(frame.palette, 0, 0, 0);
        const uint8_t white = nearestPaletteEntry(frame.palette, 63, 63, 63);
        forEachPointerPixel(frame.pointerX, frame.pointerY, frame.width, frame.height,
                            [&](int x, int y, PointerInk ink) {
                                indices[static_cast<std::size_t>(y) * frame.width + x] =
                                    ink == PointerInk::Outline ? black : white;
                            });
    }
}

}  // namespace dovrin
