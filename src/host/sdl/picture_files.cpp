// PNG screenshots through libpng and GIF recordings through giflib.
#include "host/sdl/picture_files.h"

#include <gif_lib.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <system_error>

#include "host/common/gif_file.h"

namespace dovrin {

// Writes the shell's picture to disk as a single PNG or as a GIF that grows while the session
// runs. The PNG is packed into bytes and written in one call. A recording holds one frame back in
// pending_: start() stores the first, addFrame() writes the stored one with the time it lasted
// before storing the next, and finish() writes the last and closes the file. Failures while
// writing are gathered in failed_ and come out as the result of finish().
bool writePicturePng(const std::filesystem::path& path, const std::vector<uint32_t>& rgb, int width,
                     int height) {
    std::vector<uint8_t> bytes;
    bytes.reserve(rgb.size() * 3);
    for (uint32_t pixel : rgb) {
        // The bytes go out in the order red, green, blue whatever the machine's byte order:
        // 0x123456 becomes 0x12, 0x34, 0x56.
        bytes.push_back(static_cast<uint8_t>(pixel >> 16));
        bytes.push_back(static_cast<uint8_t>(pixel >> 8));
        bytes.push_back(static_cast<uint8_t>(pixel));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that the rows follow each other without padding, so `rgb`
    // must hold width * height pixels.
    if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    return true;
}

std::filesystem::path timestampedName(const std::filesystem::path& folder, std::tm localTime,
                                      const char* extension) {
    // The stamp takes 22 characters and its end mark, which fits the buffer.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "dovrin-%Y%m%d-%H%M%S", &localTime);
    std::filesystem::path candidate = folder / (std::string(stamp) + extension);
    std::error_code error;
    // A second picture within the same second gets "-2". With the error code, exists() gives false
    // instead of throwing when the folder cannot be examined, so the loop ends there and the
    // failure shows when the file is written.
    for (int number = 2; std::filesystem::exists(candidate, error); ++number) {
        candidate = folder / (std::string(stamp) + "-" + std::to_string(number) + extension);
    }
    return candidate;
}

// Closes a recording that was not finished, without writing the frame still held back.
GifRecording::~GifRecording() {
    if (file_ != nullptr) {
        int error = 0;
        EGifCloseFile(file_, &error);
    }
}

bool GifRecording::start(const std::filesystem::path& path, const FrameCopy& frame,
                         double nowSeconds) {
    int error = 0;
    file_ = createGifFile(path, error);
    if (file_ == nullptr) {
        error_ = GifErrorString(error);
        return false;
    }
    path_ = path;
    width_ = frame.width;
    height_ = frame.height;
    startSeconds_ = nowSeconds;
    writtenHundredths_ = 0;
    failed_ = false;
    // Has to precede the screen description, which writes the file's signature. The later GIF
    // version is needed for the loop and delay extensions.
    EGifSetGifVersion(file_, true);
    // There is no global colour map; writePending() gives each image its own, so the palette may
    // change between frames.
    if (EGifPutScreenDesc(file_, width_, height_, 8, 0, nullptr) == GIF_ERROR) {
        failed_ = true;
    }
    // Loop for ever, as viewers expect of a screen recording.
    const unsigned char loop[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // The block's number, then a repeat count of 0 in two bytes, which means without end.
    const unsigned char repeat[] = {1, 0, 0};
    if (EGifPutExtensionLeader(file_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(file_, sizeof loop, loop) == GIF_ERROR ||
        EGifPutExtensionBlock(file_, sizeof repeat, repeat) == GIF_ERROR ||
        EGifPutExtensionTrailer(file_) == GIF_ERROR) {
        failed_ = true;
    }
    keep(frame);
    // True although a header write may have failed: the recording is then active and finish()
    // reports the failure.
    return true;
}

void GifRecording::addFrame(const FrameCopy& frame, double nowSeconds) {
    if (file_ == nullptr) {
        return;
    }
    // A frame replaced within the same hundredth never showed in the recording's time.
    const long long now = std::llround((nowSeconds - startSeconds_) * 100);
    // The stored frame is written before keep() overwrites it. For a start at 0, a frame at 0.004
    // rounds to hundredth 0 and just replaces the first, while one at 1.236 rounds to 124 and
    // writes the first with a delay of 124.
    if (now > writtenHundredths_ && !writePending(nowSeconds)) {
        failed_ = true;
    }
    keep(frame);
}

void GifRecording::keep(const FrameCopy& frame) {
    // Index 0 fills the picture if the new frame is empty, so pending_ still has the size that
    // writePending() reads.
    pending_.assign(static_cast<std::size_t>(width_) * height_, 0);
    std::vector<uint8_t> indices;
    composeIndexedPicture(frame, indices);
    if (frame.width == width_ && frame.height == height_) {
        pending_ = std::move(indices);
    } else if (frame.width > 0 && frame.height > 0) {
        for (int y = 0; y < height_; ++y) {
            // Rounding down keeps the source inside the frame: from 400 rows to 200, row 199 reads
            // row 398.
            const int sourceY = y * frame.height / height_;
            for (int x = 0; x < width_; ++x) {
                const int sourceX = x * frame.width / width_;
                pending_[static_cast<std::size_t>(y) * width_ + x] =
                    indices[static_cast<std::size_t>(sourceY) * frame.width + sourceX];
            }
        }
    }
    pendingPalette_ = frame.palette;
}

bool GifRecording::writePending(double endSeconds) {
    // The end counts from the start, so rounding errors do not add up: frames changing every 1/60
    // second end at 2, 3 and 5 and get delays 2, 1 and 2. A frame lasts at least one hundredth,
    // even if finish() comes within the one just written.
    const long long end =
        std::max(std::llround((endSeconds - startSeconds_) * 100), writtenHundredths_ + 1);
    // The format stores the delay in 16 bits. A longer time is cut here, and as the total grows
    // only by what was written, the rest falls to the next frame's delay.
    const long long delay = std::min<long long>(end - writtenHundredths_, 65535);
    writtenHundredths_ += delay;

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.DelayTime = static_cast<int>(delay);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);

    std::array<GifColorType, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const uint32_t rgb = paletteColour(pendingPalette_[i]);
        colours[i] =
            GifColorType{static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                         static_cast<GifByteType>(rgb)};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    bool ok = map != nullptr &&
              EGifPutExtension(file_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length),
                               extension) != GIF_ERROR &&
              EGifPutImageDesc(file_, 0, 0, width_, height_, false, map) != GIF_ERROR;
    for (int y = 0; ok && y < height_; ++y) {
        ok = EGifPutLine(file_, pending_.data() + static_cast<std::size_t>(y) * width_, width_) !=
             GIF_ERROR;
    }
    // giflib keeps its own copy of the map, so this one is released whether or not the writes
    // succeeded.
    GifFreeMapObject(map);
    return ok;
}

bool GifRecording::finish(double nowSeconds) {
    if (file_ == nullptr) {
        return false;
    }
    // After an earlier failure nothing more is written, but the file is still closed.
    bool ok = !failed_ && writePending(nowSeconds);
    int error = 0;
    if (EGifCloseFile(file_, &error) == GIF_ERROR) {
        ok = false;
    }
    // Makes active() false and keeps the destructor from closing the file again.
    file_ = nullptr;
    if (!ok) {
        error_ = "the file could not be written";
    }
    return ok;
}

}  // namespace dovrin
