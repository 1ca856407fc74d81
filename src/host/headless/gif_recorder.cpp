// The GIF frames of a run and their file.
#include "host/headless/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "desktop/shell.h"
#include "host/common/gif_file.h"
#include "host/common/picture.h"

namespace dovrin {

void GifRecorder::capture(const Shell& shell) {
    const DisplayDevice& display = shell.machine.display;
    Frame frame;
    for (std::size_t i = 0; i < 256; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            frame.palette[i][c] = static_cast<uint8_t>(display.palette()[i][c] * 255 / 63);
        }
    }
    const int width = display.width();
    const int height = display.height();
    const int scale =
        std::max(1, std::min(kWidth / std::max(1, width), kHeight / std::max(1, height)));
    const int top = (kHeight - height * scale) / 2;
    const int left = (kWidth - width * scale) / 2;
    const uint8_t black = nearestPaletteEntry(display.palette(), 0, 0, 0);
    frame.pixels.assign(static_cast<std::size_t>(kWidth * kHeight), black);
    const std::vector<uint8_t>& pixels = display.pixels();
    for (int y = 0; y < height * scale && top + y < kHeight; ++y) {
        for (int x = 0; x < width * scale && left + x < kWidth; ++x) {
            frame.pixels[static_cast<std::size_t>((top + y) * kWidth + left + x)] =
                pixels[static_cast<std::size_t>((y / scale) * width + x / scale)];
        }
    }
    if (shell.machine.mouse.visible()) {
        const uint8_t white = nearestPaletteEntry(display.palette(), 63, 63, 63);
        // The pointer is in the current mode's pixels; the arrow keeps its size.
        forEachPointerPixel(left + shell.machine.input.mouseX() * scale,
                            top + shell.machine.input.mouseY() * scale, kWidth, kHeight,
                            [&](int x, int y, PointerInk ink) {
                                frame.pixels[static_cast<std::size_t>(y * kWidth + x)] =
                                    ink == PointerInk::Outline ? black : white;
                            });
    }
    if (!frames_.empty() && frames_.back().pixels == frame.pixels &&
        frames_.back().palette == frame.palette) {
        ++frames_.back().intervals;
        return;
    }
    frames_.push_back(std::move(frame));
}

bool GifRecorder::write(const std::string& path) const {
    const auto fail = [&](int error) {
        std::cerr << "dovrin-headless: cannot write the animation to " << path << ": "
                  << GifErrorString(error) << "\n";
        return false;
    };
    int error = 0;
    GifFileType* gif = createGifFile(path, error);
    if (gif == nullptr) {
        return fail(error);
    }
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, nullptr) == GIF_OK;
    // The application extension that makes viewers loop the animation for ever.
    const uint8_t loop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    std::vector<GifPixelType> line(kWidth);
    for (const Frame& frame : frames_) {
        if (!ok) {
            break;
        }
        // Delay in hundredths of a second, at most what the field holds.
        const long hundredths =
            std::clamp(std::lround(frame.intervals * intervalSeconds_ * 100), 1L, 65535L);
        const uint8_t control[] = {0, static_cast<uint8_t>(hundredths & 0xFF),
                                   static_cast<uint8_t>(hundredths >> 8), 0};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
        std::vector<GifColorType> colours(256);
        for (std::size_t i = 0; i < 256; ++i) {
            colours[i] =
                GifColorType{frame.palette[i][0], frame.palette[i][1], frame.palette[i][2]};
        }
        ColorMapObject* map = GifMakeMapObject(256, colours.data());
        ok = ok && map != nullptr &&
             EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, map) == GIF_OK;
        for (int y = 0; ok && y < kHeight; ++y) {
            std::copy_n(frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * kWidth, kWidth,
                        line.begin());
            ok = EGifPutLine(gif, line.data(), kWidth) == GIF_OK;
        }
        GifFreeMapObject(map);
    }
    const int writeError = gif->Error;
    if (EGifCloseFile(gif, &error) != GIF_OK) {
        return fail(error);
    }
    if (!ok) {
        return fail(writeError);
    }
    return true;
}

}  // namespace dovrin
