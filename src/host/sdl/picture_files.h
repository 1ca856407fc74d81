// Pictures the window host writes on request: a PNG screenshot, and an animated GIF of the
// picture as it showed, each frame kept for as long as it was on the screen.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/common/gif_encoder.h"
#include "host/common/picture.h"

namespace dovrin {

// Writes 0xRRGGBB pixels as an 8-bit RGB PNG. False when the file cannot be written.
bool writePicturePng(const std::filesystem::path& path, const std::vector<uint32_t>& rgb, int width,
                     int height);

// "dovrin-20261224-031502.png" for the local time, in `folder`; a name already taken gets
// "-2", "-3" ... before the extension.
std::filesystem::path timestampedName(const std::filesystem::path& folder, std::tm localTime,
                                      const char* extension);

// An animated GIF being recorded. Frames are the palette images the shell draws (with the
// pointer), written by the GIF encoder: each is held until the next one replaces it, and kept
// for the time it showed, in hundredths of a second on the recording's clock. Frames of
// another size than the first are scaled to it (nearest pixel). The file is written as the
// recording goes; only the picture on show is held.
class GifRecording {
public:
    GifRecording() = default;
    ~GifRecording();
    GifRecording(const GifRecording&) = delete;
    GifRecording& operator=(const GifRecording&) = delete;

    // Starts a file; false, with the reason in error(), when it cannot be created.
    bool start(const std::filesystem::path& path, const FrameCopy& frame, double nowSeconds);
    // The picture changed at nowSeconds.
    void addFrame(const FrameCopy& frame, double nowSeconds);
    // Writes the last frame and closes the file; false when writing failed.
    bool finish(double nowSeconds);

    bool active() const { return descriptor_ >= 0; }
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }

private:
    void keep(const FrameCopy& frame);
    void writeOut();

    int descriptor_ = -1;
    std::optional<GifEncoder> encoder_;
    std::filesystem::path path_;
    std::string error_;
    int width_ = 0;
    int height_ = 0;
    double startSeconds_ = 0;
    std::vector<uint8_t> picture_;  // the frame just offered, at the recording's size
    std::vector<uint8_t> indices_;  // its palette image, kept to reuse its memory
    bool failed_ = false;
};

}  // namespace dovrin
