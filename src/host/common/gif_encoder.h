// An animated GIF of the pictures a host shows, made as they come: each picture is held until
// the next one replaces it, then written with the time it showed. Both hosts' recordings are
// made by it; they only compose the pictures and write the bytes.
//
// - Times are in the format's hundredths of a second, rounded on the recording's clock (not
//   frame by frame), so the frames' delays add up to the recording's length.
// - No frame is shorter than 2 hundredths, which viewers show for about a tenth of a second
//   instead: a picture replaced sooner gives its time to the one that replaced it.
// - A frame holds only the rectangle that changed since the frame before it, its unchanged
//   pixels see-through where that comes out smaller; frames accumulate (no disposal).
// - The palette is the first picture's, as the global colour table; a frame whose colours
//   differ carries its own table.
// - The pixel data is LZW-coded with the codes' start width taken from the largest index the
//   frame uses, never over 12 bits: the table is cleared before it would need a 13th.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dovrin {

class GifEncoder {
public:
    using Palette = std::array<std::array<uint8_t, 3>, 256>;  // 6-bit components
    static constexpr long long kShortestFrame = 2;            // hundredths of a second
    static constexpr long long kLongestDelay = 65535;         // what a frame's field holds

    // Pictures of width x height palette indices (each from 1 to 65535).
    GifEncoder(int width, int height);

    // The picture shown from `seconds` on, counted from the recording's start (a time before
    // the last picture's counts as the last picture's). The first picture opens the recording
    // at 0. A picture like the one it replaces changes nothing.
    void show(const uint8_t* indices, const Palette& palette, double seconds);
    // The recording ends at `seconds`: the picture on show is written (left out when it has
    // not showed for a hundredth yet) and the
    // file's trailer. Nothing is taken after it. A picture that showed for one hundredth is
    // kept for 2, one taken from the frame before when that is longer than 2.
    void finish(double seconds);

    // The bytes made since the last clearOutput, for the host to write out. The last frame
    // written stays back until the next one (or the end), which may still shorten it.
    const std::vector<uint8_t>& output() const { return out_; }
    void clearOutput() { out_.clear(); }

    std::size_t framesWritten() const { return framesWritten_; }
    // The delays written so far, in hundredths.
    long long writtenHundredths() const { return writtenHundredths_; }

private:
    using Colours = std::array<uint32_t, 256>;  // 0xRRGGBB
    struct Rect {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };
    // The frame's pixels, ready for the LZW coder, and how they are to be read.
    struct Coded {
        std::vector<uint8_t> data;  // the code size byte, the sub-blocks and their terminator
        int bits = 2;               // the code size; a frame's own table has 2^bits colours
        bool localTable = false;
        int transparent = -1;  // the see-through index, or -1
        std::size_t size() const { return data.size() + (localTable ? 3u << bits : 0u); }
    };

    void writeHeader();
    void writePending(long long delay);
    Rect changedRect() const;
    void codeFrame(const Rect& rect, bool seeThrough, Coded& coded);
    void writeFrame(const Rect& rect, const Coded& coded, long long delay);
    void writeUnchangedFrame(long long delay);
    void setHeldDelay(long long delay);
    void lzw(const std::vector<uint8_t>& pixels, int bits, std::vector<uint8_t>& out);

    int width_;
    int height_;
    std::vector<uint8_t> out_;
    std::vector<uint8_t> held_;  // the last frame written, not in out_ yet
    long long heldDelay_ = 0;
    bool headerWritten_ = false;
    bool finished_ = false;
    Colours global_{};
    std::vector<uint32_t> canvas_;  // what a viewer shows after the frames written so far
    std::vector<uint8_t> pending_;  // the picture on show, not written yet
    Colours pendingColours_{};
    bool hasPending_ = false;
    long long pendingStart_ = 0;  // in hundredths
    long long writtenHundredths_ = 0;
    std::size_t framesWritten_ = 0;
    // Scratch space, kept to reuse its memory.
    std::vector<uint8_t> pixels_;
    std::vector<std::size_t> unchanged_;  // where pixels_ shows what a viewer shows already
    Coded opaque_;
    Coded seeThrough_;
    std::vector<uint16_t> codeOf_;  // (prefix << bits | pixel) -> its code, checked against:
    std::array<uint16_t, 4096> prefixOf_{};
    std::array<uint8_t, 4096> pixelOf_{};
};

}  // namespace dovrin
