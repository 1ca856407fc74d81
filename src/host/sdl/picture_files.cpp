// PNG screenshots through the PNG encoder and GIF recordings through the GIF encoder.
#include "host/sdl/picture_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "host/common/png_file.h"

namespace dovrin {

bool writePicturePng(const std::filesystem::path& path, const std::vector<uint32_t>& rgb, int width,
                     int height) {
    std::string error;
    const std::vector<uint8_t> encoded = encodePng(rgb, width, height, error);
    // Encoding comes before the file is opened, so a failure here leaves a file already at that
    // path untouched.
    if (encoded.empty()) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
    // fclose stands first so that the file is closed even after a short write. It also flushes
    // buffered bytes, so it can fail where fwrite succeeded.
    if (std::fclose(file) != 0 || !written) {
        // No half a picture is left behind.
        std::remove(path.c_str());
        return false;
    }
    return true;
}

std::filesystem::path timestampedName(const std::filesystem::path& folder, std::tm localTime,
                                      const char* extension) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "dovrin-%Y%m%d-%H%M%S", &localTime);
    std::filesystem::path candidate = folder / (std::string(stamp) + extension);
    std::error_code error;
    // The third picture within one second gets "-3". If the lookup itself fails, exists() returns
    // false and the current candidate is used.
    for (int number = 2; std::filesystem::exists(candidate, error); ++number) {
        candidate = folder / (std::string(stamp) + "-" + std::to_string(number) + extension);
    }
    return candidate;
}

// Only the descriptor is released here; the encoder's last output is written by finish(), which
// has to come first for a complete recording.
GifRecording::~GifRecording() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

// Call it only while active() is false, since descriptor_ is overwritten without being closed.
bool GifRecording::start(const std::filesystem::path& path, const FrameCopy& frame,
                         double nowSeconds) {
    // The usual mode (0666 less the umask), as the PNG screenshots get: recordings are made to
    // be shared.
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    path_ = path;
    // The size is fixed for the whole recording, and at least 1 so that keep() can divide by it.
    width_ = std::max(frame.width, 1);
    height_ = std::max(frame.height, 1);
    startSeconds_ = nowSeconds;
    failed_ = false;
    encoder_.emplace(width_, height_);
    // The first frame is at time 0. A write that fails here does not change the result of start();
    // finish() reports it.
    addFrame(frame, nowSeconds);
    return true;
}

void GifRecording::addFrame(const FrameCopy& frame, double nowSeconds) {
    if (descriptor_ < 0) {
        return;
    }
    keep(frame);
    encoder_->show(picture_.data(), frame.palette, nowSeconds - startSeconds_);
    writeOut();
}

void GifRecording::keep(const FrameCopy& frame) {
    composeIndexedPicture(frame, indices_);
    // At the same size the buffers are swapped rather than copied, and the next call composes into
    // the old one.
    if (frame.width == width_ && frame.height == height_) {
        picture_.swap(indices_);
        return;
    }
    // A frame without pixels leaves the picture at index 0 throughout.
    picture_.assign(static_cast<std::size_t>(width_) * height_, 0);
    if (frame.width > 0 && frame.height > 0) {
        for (int y = 0; y < height_; ++y) {
            // Rounding down keeps the source inside the frame: with 200 rows scaled to 400, row
            // 399 reads row 199.
            const int sourceY = y * frame.height / height_;
            for (int x = 0; x < width_; ++x) {
                const int sourceX = x * frame.width / width_;
                picture_[static_cast<std::size_t>(y) * width_ + x] =
                    indices_[static_cast<std::size_t>(sourceY) * frame.width + sourceX];
            }
        }
    }
}

void GifRecording::writeOut() {
    const std::vector<uint8_t>& bytes = encoder_->output();
    std::size_t done = 0;
    // write() may accept only part of the bytes, so the rest is offered again. After a failure
    // nothing more is written, but the output is still cleared so that it does not pile up.
    while (!failed_ && done < bytes.size()) {
        const ssize_t written = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failed_ = true;
            // A write of zero bytes sets no errno, hence the fixed text.
            error_ = written < 0 ? std::strerror(errno) : "the file could not be written";
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    encoder_->clearOutput();
}

bool GifRecording::finish(double nowSeconds) {
    if (descriptor_ < 0) {
        return false;
    }
    // The encoder's last bytes must be written before it is destroyed and the descriptor closed.
    encoder_->finish(nowSeconds - startSeconds_);
    writeOut();
    encoder_.reset();
    const bool closed = ::close(descriptor_) == 0;
    descriptor_ = -1;
    // Closing can report a late write error, but an earlier failure keeps its own reason.
    if (!closed && !failed_) {
        failed_ = true;
        error_ = std::strerror(errno);
    }
    return !failed_;
}

}  // namespace dovrin
