// The display's modes, palette, single pixels, text output, retrace and the host's view of the
// picture. The primitives live in display_primitives.cpp, capture, put and the memory-image
// files in display_images.cpp.
#include "machine/display_device.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "machine/clock.h"
#include "machine/font.h"

namespace dovrin {

namespace {

// The standard VGA colours 0-15 in 6-bit components.
constexpr std::array<std::array<uint8_t, 3>, 16> kVgaColours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

constexpr std::array<uint8_t, 6> kCubeLevels = {0, 13, 25, 38, 50, 63};

// When the vertical blank of the frame that holds the given time begins.
double blankStartOfFrame(double seconds) {
    const double frameStart = std::floor(seconds / DisplayDevice::kFramePeriodSeconds) *
                              DisplayDevice::kFramePeriodSeconds;
    return frameStart + DisplayDevice::kFramePeriodSeconds - DisplayDevice::kVerticalBlankSeconds;
}

}  // namespace

DisplayDevice::DisplayDevice(Clock& clock, DosServices& dos) : clock_(clock), dos_(dos) {
    // Room for the largest mode once, so that a change of mode fills the pixels it keeps in
    // place and never moves them to new memory.
    pixels_.reserve(static_cast<std::size_t>(screen_geometry::kWidth) *
                    static_cast<std::size_t>(screen_geometry::kHeight));
    setDisplayMode(DisplayMode::Text);
}

bool DisplayDevice::setDisplayMode(DisplayMode mode) {
    switch (mode) {
        case DisplayMode::Text:
            width_ = 640;
            height_ = 400;
            cellHeight_ = 16;
            break;
        case DisplayMode::Low16Colours:
        case DisplayMode::Low256Colours:
            width_ = 320;
            height_ = 200;
            cellHeight_ = 8;
            break;
        case DisplayMode::High16Colours:
            width_ = screen_geometry::kWidth;
            height_ = screen_geometry::kHeight;
            cellHeight_ = 16;
            break;
        default:
            return false;
    }
    mode_ = mode;
    ++frameSerial_;
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    blankSerial_ = frameSerial_;
    resetText();
    resetPalette();
    return true;
}

void DisplayDevice::clearScreen() {
    // Every change of a pixel counts in the serial, so a screen whose serial has not moved
    // since it was last cleared is still clear, and is not cleared again.
    if (frameSerial_ != blankSerial_) {
        std::fill(pixels_.begin(), pixels_.end(), 0);
    }
    ++frameSerial_;
    blankSerial_ = frameSerial_;
    resetText();
}

void DisplayDevice::resetText() {
    textCells_.assign(static_cast<std::size_t>(textRows()),
                      std::string(static_cast<std::size_t>(textColumns()), ' '));
    cursorRow_ = 1;
    cursorColumn_ = 1;
}

void DisplayDevice::resetPalette() {
    for (std::size_t i = 0; i < kVgaColours.size(); ++i) {
        palette_[i] = kVgaColours[i];
    }
    for (int i = 0; i < 16; ++i) {
        const auto grey = static_cast<uint8_t>((i * 63 + 7) / 15);
        palette_[static_cast<std::size_t>(16 + i)] = {grey, grey, grey};
    }
    std::size_t index = 32;
    for (uint8_t red : kCubeLevels) {
        for (uint8_t green : kCubeLevels) {
            for (uint8_t blue : kCubeLevels) {
                palette_[index++] = {red, green, blue};
            }
        }
    }
    for (; index < palette_.size(); ++index) {
        palette_[index] = {0, 0, 0};
    }
}

uint8_t DisplayDevice::colourValue(int colour) const {
    return static_cast<uint8_t>(colour & (isPlanar() ? 0x0F : 0xFF));
}

void DisplayDevice::plot(int64_t x, int64_t y, uint8_t value) {
    if (!onScreen(x, y)) {
        return;
    }
    pixels_[static_cast<std::size_t>(y * width_ + x)] = value;
    ++frameSerial_;
}

void DisplayDevice::fillRow(int64_t y, int64_t x1, int64_t x2, uint8_t value) {
    if (y < 0 || y >= height_) {
        return;
    }
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    x1 = std::max<int64_t>(x1, 0);
    x2 = std::min<int64_t>(x2, width_ - 1);
    if (x1 > x2) {
        return;
    }
    const auto row = pixels_.begin() + y * width_;
    std::fill(row + x1, row + x2 + 1, value);
    ++frameSerial_;
}

void DisplayDevice::setPixel(double x, double y, int colour) {
    // Checked as doubles first: a NaN or a value beyond int range must not reach a cast.
    const double roundedX = std::nearbyint(x);
    const double roundedY = std::nearbyint(y);
    if (!(roundedX >= 0 && roundedX < width_ && roundedY >= 0 && roundedY < height_)) {
        return;
    }
    plot(static_cast<int64_t>(roundedX), static_cast<int64_t>(roundedY), colourValue(colour));
}

namespace {

static_assert(std::endian::native == std::endian::little, "eight pixels are read as one word");

// Eight byte pixels as one word, the leftmost in the lowest byte: 0xFF in each byte whose bit
// (bit 7 the leftmost) is set.
constexpr std::array<uint64_t, 256> kBitRowMasks = [] {
    std::array<uint64_t, 256> masks{};
    for (std::size_t bits = 0; bits < masks.size(); ++bits) {
        for (int bit = 0; bit < 8; ++bit) {
            if ((bits & (0x80u >> bit)) != 0) {
                masks[bits] |= uint64_t{0xFF} << (8 * bit);
            }
        }
    }
    return masks;
}();

// The eight pixels at `pixel` become `value` where the mask is set and stay elsewhere.
void blendBitRow(uint8_t* pixel, uint64_t mask, uint8_t value) {
    uint64_t word = 0;
    std::memcpy(&word, pixel, sizeof word);
    word = (word & ~mask) | (0x0101010101010101ull * value & mask);
    std::memcpy(pixel, &word, sizeof word);
}

}  // namespace

void DisplayDevice::drawBitRow(int x, int y, uint8_t bits, int colour) {
    const uint8_t value = colourValue(colour);
    if (y < 0 || y >= height_ || bits == 0) {
        return;
    }
    if (x >= 0 && x + 8 <= width_) {
        blendBitRow(&pixels_[static_cast<std::size_t>(y) * width_ + x], kBitRowMasks[bits], value);
        ++frameSerial_;
        return;
    }
    for (int bit = 0; bit < 8; ++bit) {
        if ((bits & (0x80 >> bit)) != 0) {
            plot(int64_t{x} + bit, y, value);
        }
    }
}

void DisplayDevice::drawPixelRow(int x, int y, std::span<const uint8_t> colours) {
    if (y < 0 || y >= height_) {
        return;
    }
    const int64_t first = std::max<int64_t>(0, -int64_t{x});
    const int64_t end =
        std::min<int64_t>(static_cast<int64_t>(colours.size()), width_ - int64_t{x});
    if (first >= end) {
        return;
    }
    // The pointer is formed at the first visible column, never left of the row.
    uint8_t* out = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x + first);
    const uint8_t mask = isPlanar() ? 0x0F : 0xFF;
    for (int64_t column = first; column < end; ++column) {
        *out++ = static_cast<uint8_t>(colours[static_cast<std::size_t>(column)] & mask);
    }
    ++frameSerial_;
}

int DisplayDevice::getPixel(int x, int y) const {
    if (!onScreen(x, y)) {
        return 0;
    }
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
}

void DisplayDevice::setTextCursor(int row, int column) {
    cursorRow_ = std::clamp(row, 1, textRows());
    cursorColumn_ = std::clamp(column, 1, textColumns());
}

void DisplayDevice::setTextCursor(int row, int column, TextCursorShape shape) {
    setTextCursor(row, column);
    cursorShape_ = shape;
}

void DisplayDevice::printText(std::string_view text, LineEnd lineEnd) {
    for (char character : text) {
        if (cursorColumn_ > textColumns()) {
            nextTextLine();
        }
        writeCell(cursorRow_, cursorColumn_, static_cast<uint8_t>(character));
        ++cursorColumn_;
    }
    if (lineEnd == LineEnd::Yes) {
        nextTextLine();
    }
}

void DisplayDevice::nextTextLine() {
    cursorColumn_ = 1;
    if (cursorRow_ == textRows()) {
        scrollText();
    } else {
        ++cursorRow_;
    }
}

void DisplayDevice::writeCell(int row, int column, uint8_t code) {
    textCells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] =
        static_cast<char>(code);
    ++frameSerial_;
    const int left = (column - 1) * cellWidth();
    const int top = (row - 1) * cellHeight_;
    // Set bits in colour 15, clear ones in 0: the row's mask of colour 15, eight pixels at once.
    const uint64_t white = 0x0101010101010101ull * colourValue(15);
    for (int line = 0; line < cellHeight_; ++line) {
        const uint8_t bits = cellHeight_ == 16 ? tallFontRow(code, line) : romFontRow(code, line);
        const uint64_t word = white & kBitRowMasks[bits];
        std::memcpy(&pixels_[static_cast<std::size_t>((top + line) * width_ + left)], &word,
                    sizeof word);
    }
}

void DisplayDevice::scrollText() {
    // The text grid covers the screen, so the whole picture moves up one cell height.
    const auto rowBytes = static_cast<std::ptrdiff_t>(width_) * cellHeight_;
    ++frameSerial_;
    std::copy(pixels_.begin() + rowBytes, pixels_.end(), pixels_.begin());
    std::fill(pixels_.end() - rowBytes, pixels_.end(), 0);
    textCells_.erase(textCells_.begin());
    textCells_.emplace_back(static_cast<std::size_t>(textColumns()), ' ');
}

uint8_t DisplayDevice::readStatusPort() {
    const double now = clock_.monotonicSeconds();
    return now >= blankStartOfFrame(now) ? 0x09 : 0x00;
}

void DisplayDevice::waitVerticalRetrace() {
    // The loop only repeats when a host's wait returns before the deadline; each pass
    // re-reads the clock, which never goes back, so it ends at the next blank.
    clock_.atRetrace();
    while ((readStatusPort() & 0x08) == 0) {
        clock_.statementWaitUntil(blankStartOfFrame(clock_.monotonicSeconds()));
    }
}

void DisplayDevice::setPaletteEntry(int index, int red, int green, int blue) {
    ++frameSerial_;
    palette_[static_cast<std::size_t>(index & 0xFF)] = {static_cast<uint8_t>(red & 0x3F),
                                                        static_cast<uint8_t>(green & 0x3F),
                                                        static_cast<uint8_t>(blue & 0x3F)};
}

FrameView DisplayDevice::frameView(bool pointerVisible, int16_t pointerX, int16_t pointerY) const {
    FrameView view;
    view.width = width_;
    view.height = height_;
    view.pixels = pixels_.data();
    view.palette = &palette_;
    view.pointerVisible = pointerVisible;
    view.pointerX = pointerX;
    view.pointerY = pointerY;
    return view;
}

}  // namespace dovrin
