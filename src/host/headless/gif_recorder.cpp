// The GIF frames of a run and their file.
#include "host/headless/gif_recorder.h"

#include <algorithm>
#include <iostream>

#include "desktop/shell_face.h"
#include "host/common/picture.h"

namespace dovrin {

// Reports only the first failure, since failed_ stays set from then on; the constant false lets
// callers return the call directly.
bool GifRecorder::fail() {
    if (!failed_) {
        std::cerr << "dovrin-headless: cannot write the animation to " << path_ << ": "
                  << (out_.error().empty() ? "the file could not be written" : out_.error())
                  << "\n";
    }
    failed_ = true;
    return false;
}

bool GifRecorder::start(const DumpPlace& place) {
    path_ = place.path;
    // openDump prints its own message, so failed_ is set here directly instead of through fail(),
    // which would report a second time.
    if (!openDump(place, "animation", out_)) {
        failed_ = true;
        return false;
    }
    return true;
}

bool GifRecorder::writeOut() {
    const std::vector<uint8_t>& bytes = encoder_.output();
    // After a failure the bytes are discarded and this still yields true, so the lasting result is
    // failed_, not this return value. The encoder's output is cleared either way, which keeps it
    // from piling up.
    const bool written = failed_ || bytes.empty() || out_.write(bytes.data(), bytes.size());
    encoder_.clearOutput();
    return written || fail();
}

void GifRecorder::capture(const FrameView& screen, double seconds) {
    if (failed_) {
        return;
    }
    const auto& palette = *screen.palette;
    const int width = screen.width;
    const int height = screen.height;
    // Largest whole factor that fits both ways, at least 1: 320 x 200 gives min(2, 2) = 2. The
    // inner max avoids dividing by zero.
    const int scale =
        std::max(1, std::min(kWidth / std::max(1, width), kHeight / std::max(1, height)));
    const int top = (kHeight - height * scale) / 2;
    const int left = (kWidth - width * scale) / 2;
    const uint8_t black = nearestPaletteEntry(palette, 0, 0, 0);
    picture_.assign(static_cast<std::size_t>(kWidth * kHeight), black);
    const uint8_t* const pixels = screen.pixels;
    for (int y = 0; y < height * scale && top + y < kHeight; ++y) {
        if (scale == 1 && left >= 0 && top >= 0) {
            std::copy_n(pixels + static_cast<std::ptrdiff_t>(y) * width,
                        std::min(width, kWidth - left),
                        picture_.begin() + static_cast<std::ptrdiff_t>((top + y) * kWidth + left));
            continue;
        }
        for (int x = 0; x < width * scale && left + x < kWidth; ++x) {
            // Integer division repeats source pixels: at scale 2, x = 6 and x = 7 both read column
            // 3.
            picture_[static_cast<std::size_t>((top + y) * kWidth + left + x)] =
                pixels[static_cast<std::size_t>((y / scale) * width + x / scale)];
        }
    }
    if (screen.pointerVisible) {
        const uint8_t white = nearestPaletteEntry(palette, 63, 63, 63);
        // The pointer is in the current mode's pixels; the arrow keeps its size.
        forEachPointerPixel(left + screen.pointerX * scale, top + screen.pointerY * scale, kWidth,
                            kHeight, [&](int x, int y, PointerInk ink) {
                                picture_[static_cast<std::size_t>(y * kWidth + x)] =
                                    ink == PointerInk::Outline ? black : white;
                            });
    }
    encoder_.show(picture_.data(), palette, seconds);
    writeOut();
}

bool GifRecorder::finish(double seconds) {
    if (!out_.isOpen()) {
        return false;
    }
    // The encoder's closing bytes must be drained by writeOut before the file is closed.
    encoder_.finish(seconds);
    writeOut();
    if (!out_.close()) {
        return fail();
    }
    // Catches write failures from earlier captures, which return nothing to their caller.
    return !failed_;
}

}  // namespace dovrin
