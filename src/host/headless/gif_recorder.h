// An animated GIF of a headless run: the screen, with the pointer, taken at a fixed interval
// of virtual time, each picture held until the screen changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dovrin {

class Shell;

class GifRecorder {
public:
    // Every frame is 640 x 480: the 320 x 200 modes are shown doubled, with black bands above
    // and below, and the text screen's 640 x 400 with a band below.
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    explicit GifRecorder(double intervalSeconds) : intervalSeconds_(intervalSeconds) {}

    double intervalSeconds() const { return intervalSeconds_; }
    // Takes the screen as it is now; a screen like the last one only lengthens that frame.
    void capture(const Shell& shell);
    // Writes the frames, looping; false, with a message on standard error, on failure.
    bool write(const std::string& path) const;
    std::size_t frameCount() const { return frames_.size(); }

private:
    struct Frame {
        std::vector<uint8_t> pixels;  // kWidth x kHeight palette indices
        std::array<std::array<uint8_t, 3>, 256> palette{};  // 8-bit components
        int intervals = 1;  // how many intervals it stays
    };

    double intervalSeconds_;
    std::vector<Frame> frames_;
};

}  // namespace dovrin
