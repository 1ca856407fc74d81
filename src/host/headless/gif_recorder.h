// An animated GIF of a headless run: the screen, with the pointer, taken at a fixed interval
// of virtual time, each picture held until the screen changes. The file is written as the run
// goes: only the picture on show is held, so memory stays the same however long the run.
#pragma once

#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/headless/dumps.h"

namespace dovrin {

struct FrameView;

class GifRecorder {
public:
    // Every frame is 640 x 480: the 320 x 200 modes are shown doubled, with black bands above
    // and below, and the text screen's 640 x 400 with a band below.
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    explicit GifRecorder(double intervalSeconds) : intervalSeconds_(intervalSeconds) {}
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    // Creates the file and writes its start (a looping animation); false, with a message on
    // standard error, when it cannot be written.
    bool start(const DumpPlace& place);
    double intervalSeconds() const { return intervalSeconds_; }
    // Takes the screen as it is now; a screen like the last one only lengthens that frame,
    // another one writes the last one out.
    void capture(const FrameView& screen);
    // Writes the last frame and closes the file; false, with a message on standard error, when
    // any part of the file could not be written.
    bool finish();
    std::size_t frameCount() const { return framesWritten_ + (shown_.pixels.empty() ? 0 : 1); }

private:
    struct Frame {
        std::vector<uint8_t> pixels;                        // kWidth x kHeight palette indices
        std::array<std::array<uint8_t, 3>, 256> palette{};  // 8-bit components
        int intervals = 1;                                  // how many intervals it stays
    };
    bool writeFrame(const Frame& frame);
    bool fail(int error);
    // The GIF library's writer: through out_.
    static int put(GifFileType* gif, const GifByteType* bytes, int count);

    double intervalSeconds_;
    std::string path_;
    OutputFile out_;
    GifFileType* file_ = nullptr;
    bool failed_ = false;
    Frame shown_;  // the frame on show, not written yet
    Frame taken_;  // the screen just taken, kept to reuse its memory
    std::size_t framesWritten_ = 0;
};

}  // namespace dovrin
