// An animated GIF of a headless run: the screen, with the pointer, taken at a fixed interval
// of virtual time, each picture held until the screen changes, up to the run's end. The file
// is written as the run goes: only the picture on show is held, so memory stays the same
// however long the run.
#pragma once

#include <string>
#include <vector>

#include "host/common/gif_encoder.h"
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

    // Creates the file; false, with a message on standard error, when it cannot be written.
    bool start(const DumpPlace& place);
    double intervalSeconds() const { return intervalSeconds_; }
    // Takes the screen as it is at `seconds` of virtual time.
    void capture(const FrameView& screen, double seconds);
    // The recording ends at `seconds`: writes the last frame and closes the file; false, with
    // a message on standard error, when any part of the file could not be written.
    bool finish(double seconds);

private:
    bool writeOut();
    bool fail();

    double intervalSeconds_;
    std::string path_;
    OutputFile out_;
    bool failed_ = false;
    GifEncoder encoder_{kWidth, kHeight};
    std::vector<uint8_t> picture_;  // the screen just taken, kept to reuse its memory
};

}  // namespace dovrin
