// The GIF encoder: frames, their rectangles and their LZW codes.
#include "host/common/gif_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/common/picture.h"

namespace dovrin {
namespace {

constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kGraphicControl = 0xF9;
constexpr uint8_t kApplication = 0xFF;
constexpr uint8_t kImage = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr std::size_t kDelayAt = 4;  // in a frame's bytes: its graphic control's delay
constexpr int kDoNotDispose = 1;
// The codes stop one short of 4096: some decoders mistake a table filled to its last code.
constexpr unsigned kCodeLimit = 4095;
constexpr int kWidestCode = 12;

long long hundredthsOf(double seconds) {
    // A time past a year of recording is taken as a year; the host's caps end one long before.
    constexpr double kLongest = 365.0 * 24 * 3600 * 100;
    if (!(seconds > 0)) {
        return 0;
    }
    return std::llround(std::min(seconds * 100, kLongest));
}

void putWord(std::vector<uint8_t>& out, long long value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void putColours(std::vector<uint8_t>& out, const std::array<uint32_t, 256>& colours,
                std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<uint8_t>(colours[i] >> 16));
        out.push_back(static_cast<uint8_t>(colours[i] >> 8));
        out.push_back(static_cast<uint8_t>(colours[i]));
    }
}

// The code size for pixels up to `largest`: GIF's least is 2.
int bitsFor(unsigned largest) {
    int bits = 2;
    while ((1u << bits) <= largest) {
        ++bits;
    }
    return bits;
}

// Packs codes of varying width into bytes, least significant bit first, and the bytes into
// the sub-blocks of at most 255 bytes that a GIF's picture data is made of.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}

    // Appends a code of `width` bits.
    void put(unsigned code, int width) {
        held_ |= static_cast<uint32_t>(code) << heldBits_;
        heldBits_ += width;
        while (heldBits_ >= 8) {
            block_[blockLength_++] = static_cast<uint8_t>(held_);
            held_ >>= 8;
            heldBits_ -= 8;
            if (blockLength_ == block_.size()) {
                out_.push_back(static_cast<uint8_t>(blockLength_));
                out_.insert(out_.end(), block_.begin(), block_.end());
                blockLength_ = 0;
            }
        }
    }
    // Pads the last byte, writes the last sub-block and the empty one that ends the data.
    void finish() {
        if (heldBits_ > 0) {
            put(0, 8 - heldBits_);
        }
        if (blockLength_ > 0) {
            out_.push_back(static_cast<uint8_t>(blockLength_));
            out_.insert(out_.end(), block_.begin(),
                        block_.begin() + static_cast<std::ptrdiff_t>(blockLength_));
        }
        out_.push_back(0);
    }

private:
    std::vector<uint8_t>& out_;
    std::array<uint8_t, 255> block_{};
    std::size_t blockLength_ = 0;
    uint32_t held_ = 0;
    int heldBits_ = 0;
};

}  // namespace

GifEncoder::GifEncoder(int width, int height)
    : width_(std::clamp(width, 1, 65535)), height_(std::clamp(height, 1, 65535)) {}

void GifEncoder::show(const uint8_t* indices, const Palette& palette, double seconds) {
    if (finished_) {
        return;
    }
    Colours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = paletteColour(palette[i]);
    }
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    const long long at = std::max(hundredthsOf(seconds), pendingStart_);
    if (hasPending_) {
        if (colours == pendingColours_ && std::memcmp(indices, pending_.data(), count) == 0) {
            return;
        }
        // A picture that showed for less than the shortest frame is replaced by this one,
        // which takes over its start.
        if (at - pendingStart_ >= kShortestFrame) {
            writePending(at - pendingStart_);
            pendingStart_ = at;
        }
    } else {
        hasPending_ = true;
        pendingStart_ = 0;
    }
    pending_.assign(indices, indices + count);
    pendingColours_ = colours;
}

void GifEncoder::finish(double seconds) {
    if (finished_) {
        return;
    }
    finished_ = true;
    if (!hasPending_) {
        writeHeader();
    } else {
        long long delay = std::max(hundredthsOf(seconds), pendingStart_) - pendingStart_;
        // The last picture showed for a hundredth: it takes one from the frame before it when
        // that one can spare it, so the length stays exact.
        if (delay == 1 && heldDelay_ > kShortestFrame) {
            setHeldDelay(heldDelay_ - 1);
            delay = 2;
        }
        if (delay > 0 || framesWritten_ == 0) {
            writePending(std::max(delay, kShortestFrame));
        }
    }
    out_.insert(out_.end(), held_.begin(), held_.end());
    held_ = {};
    out_.push_back(kTrailer);
    pending_ = {};
    canvas_ = {};
    pixels_ = {};
    unchanged_ = {};
    codeOf_ = {};
}

void GifEncoder::setHeldDelay(long long delay) {
    writtenHundredths_ += delay - heldDelay_;
    heldDelay_ = delay;
    held_[kDelayAt] = static_cast<uint8_t>(delay & 0xFF);
    held_[kDelayAt + 1] = static_cast<uint8_t>(delay >> 8);
}

void GifEncoder::writeHeader() {
    if (headerWritten_) {
        return;
    }
    headerWritten_ = true;
    global_ = hasPending_ ? pendingColours_ : Colours{};
    const char signature[] = "GIF89a";
    out_.insert(out_.end(), signature, signature + 6);
    putWord(out_, width_);
    putWord(out_, height_);
    // A global table of 256 colours of 8 bits; background colour 0; square pixels.
    out_.push_back(0xF7);
    out_.push_back(0);
    out_.push_back(0);
    putColours(out_, global_, global_.size());
    // The application extension that makes viewers loop the animation for ever.
    const char loop[] = "NETSCAPE2.0";
    out_.push_back(kExtension);
    out_.push_back(kApplication);
    out_.push_back(11);
    out_.insert(out_.end(), loop, loop + 11);
    const uint8_t repeat[] = {3, 1, 0, 0, 0};
    out_.insert(out_.end(), repeat, repeat + sizeof repeat);
}

void GifEncoder::writePending(long long delay) {
    writeHeader();
    bool picture = true;
    // A time longer than one frame's field goes on in frames that change nothing.
    for (long long left = delay; left > 0; picture = false) {
        long long part = left;
        if (part > kLongestDelay) {
            part = left - kLongestDelay >= kShortestFrame ? kLongestDelay
                                                          : kLongestDelay - kShortestFrame;
        }
        left -= part;
        if (!picture) {
            writeUnchangedFrame(part);
            continue;
        }
        const std::size_t count = pending_.size();
        if (canvas_.empty()) {
            const Rect whole{0, 0, width_, height_};
            codeFrame(whole, false, opaque_);
            writeFrame(whole, opaque_, part);
            canvas_.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                canvas_[i] = pendingColours_[pending_[i]];
            }
            continue;
        }
        const Rect rect = changedRect();
        if (rect.width == 0) {
            writeUnchangedFrame(part);
            continue;
        }
        codeFrame(rect, false, opaque_);
        codeFrame(rect, true, seeThrough_);
        const bool clearer = seeThrough_.transparent >= 0 && seeThrough_.size() < opaque_.size();
        writeFrame(rect, clearer ? seeThrough_ : opaque_, part);
        for (int y = rect.top; y < rect.top + rect.height; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
            for (int x = rect.left; x < rect.left + rect.width; ++x) {
                canvas_[row + static_cast<std::size_t>(x)] = pendingColours_[pending_[row + x]];
            }
        }
    }
}

GifEncoder::Rect GifEncoder::changedRect() const {
    int top = height_;
    int bottom = -1;
    int left = width_;
    int right = -1;
    for (int y = 0; y < height_; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        const auto changed = [&](int x) {
            return pendingColours_[pending_[row + static_cast<std::size_t>(x)]] !=
                   canvas_[row + static_cast<std::size_t>(x)];
        };
        int first = 0;
        while (first < width_ && !changed(first)) {
            ++first;
        }
        if (first == width_) {
            continue;
        }
        int last = width_ - 1;
        while (!changed(last)) {
            --last;
        }
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0) {
        return Rect{};
    }
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

void GifEncoder::codeFrame(const Rect& rect, bool seeThrough, Coded& coded) {
    // The pixels of the rectangle; with seeThrough, those a viewer already shows become the
    // first index that no other pixel of the rectangle uses (none free: no see-through frame).
    std::array<bool, 256> used{};
    pixels_.clear();
    pixels_.reserve(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
    unchanged_.clear();
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        for (int x = rect.left; x < rect.left + rect.width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x);
            const uint8_t index = pending_[at];
            if (seeThrough && pendingColours_[index] == canvas_[at]) {
                unchanged_.push_back(pixels_.size());
            } else {
                used[index] = true;
            }
            pixels_.push_back(index);
        }
    }
    coded.transparent = -1;
    if (seeThrough) {
        const auto free = std::find(used.begin(), used.end(), false);
        if (unchanged_.empty() || free == used.end()) {
            coded.data.clear();
            return;
        }
        coded.transparent = static_cast<int>(free - used.begin());
        for (std::size_t at : unchanged_) {
            pixels_[at] = static_cast<uint8_t>(coded.transparent);
        }
    }
    unsigned largest = coded.transparent >= 0 ? static_cast<unsigned>(coded.transparent) : 0;
    coded.localTable = false;
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (used[i]) {
            largest = std::max(largest, static_cast<unsigned>(i));
            coded.localTable = coded.localTable || pendingColours_[i] != global_[i];
        }
    }
    coded.bits = bitsFor(largest);
    lzw(pixels_, coded.bits, coded.data);
}

void GifEncoder::writeFrame(const Rect& rect, const Coded& coded, long long delay) {
    out_.insert(out_.end(), held_.begin(), held_.end());
    held_.clear();
    held_.push_back(kExtension);
    held_.push_back(kGraphicControl);
    held_.push_back(4);
    held_.push_back(static_cast<uint8_t>(kDoNotDispose << 2 | (coded.transparent >= 0 ? 1 : 0)));
    putWord(held_, delay);
    held_.push_back(static_cast<uint8_t>(std::max(coded.transparent, 0)));
    held_.push_back(0);

    held_.push_back(kImage);
    putWord(held_, rect.left);
    putWord(held_, rect.top);
    putWord(held_, rect.width);
    putWord(held_, rect.height);
    held_.push_back(static_cast<uint8_t>(coded.localTable ? 0x80 | (coded.bits - 1) : 0));
    if (coded.localTable) {
        putColours(held_, pendingColours_, std::size_t{1} << coded.bits);
    }
    held_.insert(held_.end(), coded.data.begin(), coded.data.end());
    heldDelay_ = delay;
    ++framesWritten_;
    writtenHundredths_ += delay;
}

void GifEncoder::writeUnchangedFrame(long long delay) {
    // One see-through pixel.
    Coded coded;
    coded.transparent = 0;
    pixels_.assign(1, 0);
    lzw(pixels_, coded.bits, coded.data);
    writeFrame(Rect{0, 0, 1, 1}, coded, delay);
}

void GifEncoder::lzw(const std::vector<uint8_t>& pixels, int bits, std::vector<uint8_t>& out) {
    out.clear();
    out.push_back(static_cast<uint8_t>(bits));
    const unsigned clear = 1u << bits;
    const unsigned end = clear + 1;
    const unsigned first = clear + 2;
    const std::size_t keys = std::size_t{kCodeLimit + 1} << bits;
    if (codeOf_.size() < keys) {
        codeOf_.resize(keys);  // stale entries are told apart by prefixOf_ and pixelOf_
    }

    CodeWriter writer(out);

    unsigned next = first;
    int width = bits + 1;
    writer.put(clear, width);
    unsigned current = pixels.empty() ? 0 : pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const unsigned pixel = pixels[i];
        const std::size_t key = static_cast<std::size_t>(current) << bits | pixel;
        const unsigned code = codeOf_[key];
        if (code >= first && code < next && prefixOf_[code] == current && pixelOf_[code] == pixel) {
            current = code;
            continue;
        }
        writer.put(current, width);
        if (next < kCodeLimit) {
            codeOf_[key] = static_cast<uint16_t>(next);
            prefixOf_[next] = static_cast<uint16_t>(current);
            pixelOf_[next] = static_cast<uint8_t>(pixel);
            ++next;
            // The decoder, a code behind, widens its reads once its table reaches 2^width.
            if (next > (1u << width) && width < kWidestCode) {
                ++width;
            }
        } else {
            writer.put(clear, width);
            next = first;
            width = bits + 1;
        }
        current = pixel;
    }
    writer.put(current, width);
    writer.put(end, width);
    writer.finish();
}

}  // namespace dovrin
