// The GIF frames of a run and their file.
#include "host/headless/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "desktop/shell_face.h"
#include "host/common/picture.h"

namespace dovrin {

GifRecorder::~GifRecorder() {
    if (file_ != nullptr) {
        int error = 0;
        EGifCloseFile(file_, &error);
    }
}

bool GifRecorder::fail(int error) {
    if (!failed_) {
        std::cerr << "dovrin-headless: cannot write the animation to " << path_ << ": "
                  << (out_.error().empty() ? GifErrorString(error) : out_.error().c_str()) << "\n";
    }
    failed_ = true;
    return false;
}

int GifRecorder::put(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* recorder = static_cast<GifRecorder*>(gif->UserData);
    return recorder->out_.write(bytes, static_cast<std::size_t>(count)) ? count : 0;
}

bool GifRecorder::start(const DumpPlace& place) {
    path_ = place.path;
    if (!openDump(place, "animation", out_)) {
        failed_ = true;
        return false;
    }
    int error = 0;
    file_ = EGifOpen(this, &GifRecorder::put, &error);
    if (file_ == nullptr) {
        return fail(error);
    }
    EGifSetGifVersion(file_, true);
    // The application extension that makes viewers loop the animation for ever.
    const uint8_t loop[] = {1, 0, 0};
    if (EGifPutScreenDesc(file_, kWidth, kHeight, 8, 0, nullptr) != GIF_OK ||
        EGifPutExtensionLeader(file_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(file_, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(file_, 3, loop) != GIF_OK ||
        EGifPutExtensionTrailer(file_) != GIF_OK) {
        return fail(file_->Error);
    }
    return true;
}

void GifRecorder::capture(const FrameView& screen) {
    const auto& palette = *screen.palette;
    Frame& frame = taken_;
    frame.intervals = 1;
    for (std::size_t i = 0; i < 256; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            frame.palette[i][c] = static_cast<uint8_t>(palette[i][c] * 255 / 63);
        }
    }
    const int width = screen.width;
    const int height = screen.height;
    const int scale =
        std::max(1, std::min(kWidth / std::max(1, width), kHeight / std::max(1, height)));
    const int top = (kHeight - height * scale) / 2;
    const int left = (kWidth - width * scale) / 2;
    const uint8_t black = nearestPaletteEntry(palette, 0, 0, 0);
    frame.pixels.assign(static_cast<std::size_t>(kWidth * kHeight), black);
    const uint8_t* const pixels = screen.pixels;
    for (int y = 0; y < height * scale && top + y < kHeight; ++y) {
        for (int x = 0; x < width * scale && left + x < kWidth; ++x) {
            frame.pixels[static_cast<std::size_t>((top + y) * kWidth + left + x)] =
                pixels[static_cast<std::size_t>((y / scale) * width + x / scale)];
        }
    }
    if (screen.pointerVisible) {
        const uint8_t white = nearestPaletteEntry(palette, 63, 63, 63);
        // The pointer is in the current mode's pixels; the arrow keeps its size.
        forEachPointerPixel(left + screen.pointerX * scale, top + screen.pointerY * scale, kWidth,
                            kHeight, [&](int x, int y, PointerInk ink) {
                                frame.pixels[static_cast<std::size_t>(y * kWidth + x)] =
                                    ink == PointerInk::Outline ? black : white;
                            });
    }
    if (!shown_.pixels.empty() && shown_.pixels == frame.pixels &&
        shown_.palette == frame.palette) {
        ++shown_.intervals;
        return;
    }
    if (!shown_.pixels.empty() && writeFrame(shown_)) {
        ++framesWritten_;
    }
    std::swap(shown_, taken_);
}

bool GifRecorder::writeFrame(const Frame& frame) {
    if (file_ == nullptr || failed_) {
        return false;
    }
    // Delay in hundredths of a second, at most what the field holds.
    const long hundredths =
        std::clamp(std::lround(frame.intervals * intervalSeconds_ * 100), 1L, 65535L);
    const uint8_t control[] = {0, static_cast<uint8_t>(hundredths & 0xFF),
                               static_cast<uint8_t>(hundredths >> 8), 0};
    std::array<GifColorType, 256> colours{};
    for (std::size_t i = 0; i < 256; ++i) {
        colours[i] = GifColorType{frame.palette[i][0], frame.palette[i][1], frame.palette[i][2]};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    bool ok = map != nullptr &&
              EGifPutExtension(file_, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
              EGifPutImageDesc(file_, 0, 0, kWidth, kHeight, false, map) == GIF_OK;
    // giflib takes the line as writable memory, though it only reads it.
    std::array<GifPixelType, kWidth> line{};
    for (int y = 0; ok && y < kHeight; ++y) {
        std::copy_n(frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * kWidth, kWidth,
                    line.begin());
        ok = EGifPutLine(file_, line.data(), kWidth) == GIF_OK;
    }
    GifFreeMapObject(map);
    return ok || fail(file_->Error);
}

bool GifRecorder::finish() {
    if (file_ == nullptr) {
        return false;
    }
    if (!shown_.pixels.empty() && writeFrame(shown_)) {
        ++framesWritten_;
    }
    shown_.pixels.clear();
    int error = 0;
    const bool closed = EGifCloseFile(file_, &error) == GIF_OK;
    file_ = nullptr;
    if (!closed) {
        return fail(error);
    }
    if (!out_.close()) {
        return fail(E_GIF_ERR_CLOSE_FAILED);
    }
    return !failed_;
}

}  // namespace dovrin
