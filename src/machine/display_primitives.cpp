// Lines, boxes, circles and the flood fill. Every primitive accepts any int coordinates:
// the arithmetic is 64-bit (128-bit where two spans multiply) and only the part of a shape
// that can touch the screen is ever stepped through, so a shape far off the screen costs no
// more than one on it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "machine/display_device.h"

namespace dovrin {

namespace {

// Spans of 32-bit coordinates multiplied together reach 2^65.
using Wide = __int128;

// The largest y >= 0 with y * y <= value. A double's square root is within one of it for any
// 64-bit value, and the two loops make it exact (a long double would be no better, and it is
// a slow software type on some targets, WebAssembly among them).
int64_t squareRootFloor(int64_t value) {
    auto root = static_cast<int64_t>(std::sqrt(static_cast<double>(value)));
    while (root > 0 && static_cast<Wide>(root) * root > value) {
        --root;
    }
    while (static_cast<Wide>(root + 1) * (root + 1) <= value) {
        ++root;
    }
    return root;
}

// The y that the midpoint circle algorithm draws at column x of the first octant: the one
// integer with (y - 1/2)^2 < r^2 - x^2 <= (y + 1/2)^2, which in integers is
// y^2 - y < r^2 - x^2 <= y^2 + y.
int64_t circleY(int64_t radius, int64_t x) {
    const int64_t remaining = radius * radius - x * x;
    const int64_t root = squareRootFloor(remaining);
    return remaining > root * root + root ? root + 1 : root;
}

// Searches of a row of byte pixels: the first column in [from, to) whose pixel is (or is not)
// `value`, or `to` when there is none. The second compares eight pixels a step.
int findPixel(const uint8_t* row, int from, int to, uint8_t value) {
    if (from >= to) {
        return to;
    }
    const void* hit = std::memchr(row + from, value, static_cast<std::size_t>(to - from));
    return hit == nullptr ? to : static_cast<int>(static_cast<const uint8_t*>(hit) - row);
}

int findOtherPixel(const uint8_t* row, int from, int to, uint8_t value) {
    const uint64_t spread = 0x0101010101010101ull * value;
    while (from + 8 <= to) {
        uint64_t word = 0;
        std::memcpy(&word, row + from, sizeof word);
        if (word != spread) {
            break;
        }
        from += 8;
    }
    while (from < to && row[from] == value) {
        ++from;
    }
    return from;
}

// The scanline fill with a stack of spans (after Heckbert's seed fill): an entry is a span of
// row y - dy that was filled and the row y next to it, still to be scanned below the span.
// A run that reaches past the parent span's ends leaks back towards the parent row, which
// is pushed as well. A pixel belongs to the fill while it is not of the border colour and is
// unfilled; every run of non-border pixels of a row is filled whole (a memchr finds its ends,
// a memset fills it), so a run is either all filled or all open, and one pixel tells which.
// Without marks (the fill colour is the border's) a filled run reads as border.
template <bool kMarked>
void fillRuns(uint8_t* pixels, uint16_t* marks, uint16_t number, int width, int height, int x,
              int y, uint8_t value, uint8_t border, std::vector<FillSpan>& stack) {
    const auto push = [&](int row, int left, int right, int dy) {
        if (row + dy >= 0 && row + dy < height) {
            stack.push_back({row + dy, left, right, dy});
        }
    };
    stack.clear();
    push(y, x, x, 1);
    push(y + 1, x, x, -1);
    while (!stack.empty()) {
        const FillSpan span = stack.back();
        stack.pop_back();
        const std::size_t rowStart = static_cast<std::size_t>(span.y) * width;
        uint8_t* line = pixels + rowStart;
        int px = findOtherPixel(line, span.left, span.right + 1, border);
        while (px <= span.right) {
            if (kMarked && marks[rowStart + px] == number) {
                px = findPixel(line, px + 1, width, border) + 1;
            } else {
                int runLeft = px;
                while (runLeft > 0 && line[runLeft - 1] != border) {
                    --runLeft;
                }
                const int runRight = findPixel(line, px + 1, width, border) - 1;
                const auto length = static_cast<std::size_t>(runRight - runLeft + 1);
                std::memset(line + runLeft, value, length);
                if (kMarked) {
                    std::fill_n(marks + rowStart + runLeft, length, number);
                }
                push(span.y, runLeft, runRight, span.dy);
                if (runLeft < span.left) {
                    push(span.y, runLeft, span.left - 1, -span.dy);
                }
                if (runRight > span.right) {
                    push(span.y, span.right + 1, runRight, -span.dy);
                }
                px = runRight + 2;
            }
            px = findOtherPixel(line, std::min(px, span.right + 1), span.right + 1, border);
        }
    }
}

}  // namespace

void DisplayDevice::drawLine(int x1, int y1, int x2, int y2, int colour) {
    const uint8_t value = colourValue(colour);
    if (y1 == y2) {
        fillRow(y1, x1, x2, value);
        return;
    }
    const int64_t spanX = static_cast<int64_t>(x2) - x1;
    const int64_t spanY = static_cast<int64_t>(y2) - y1;
    const bool xMajor = std::abs(spanX) >= std::abs(spanY);

    // The line is stepped along its major axis from the end with the smaller major coordinate,
    // so both directions give the same pixels. At step t the minor coordinate is the exact
    // one rounded, halves away from the start: start + sign * floor((2 t |d| + D) / (2 D)).
    // That closed form lets the steps begin and end at the screen's edges.
    int64_t majorStart = xMajor ? x1 : y1;
    int64_t minorStart = xMajor ? y1 : x1;
    int64_t majorEnd = xMajor ? x2 : y2;
    int64_t minorEnd = xMajor ? y2 : x2;
    if (majorStart > majorEnd) {
        std::swap(majorStart, majorEnd);
        std::swap(minorStart, minorEnd);
    }
    const int64_t majorSpan = majorEnd - majorStart;  // > 0, as the line is not one point
    const int64_t minorSpan = std::abs(minorEnd - minorStart);
    const int64_t minorSign = minorEnd >= minorStart ? 1 : -1;
    const int64_t majorLimit = xMajor ? width_ : height_;

    const int64_t firstStep = std::max<int64_t>(0, -majorStart);
    const int64_t lastStep = std::min<int64_t>(majorSpan, majorLimit - 1 - majorStart);
    for (int64_t step = firstStep; step <= lastStep; ++step) {
        const Wide numerator = static_cast<Wide>(2) * step * minorSpan + majorSpan;
        const auto offset = static_cast<int64_t>(numerator / (static_cast<Wide>(2) * majorSpan));
        const int64_t major = majorStart + step;
        const int64_t minor = minorStart + minorSign * offset;
        if (xMajor) {
            plot(major, minor, value);
        } else {
            plot(minor, major, value);
        }
    }
}

void DisplayDevice::drawBox(int x1, int y1, int x2, int y2, int colour) {
    const uint8_t value = colourValue(colour);
    const int64_t left = std::min(x1, x2);
    const int64_t right = std::max(x1, x2);
    const int64_t top = std::min(y1, y2);
    const int64_t bottom = std::max(y1, y2);
    fillRow(top, left, right, value);
    fillRow(bottom, left, right, value);
    const int64_t firstRow = std::max<int64_t>(top + 1, 0);
    const int64_t lastRow = std::min<int64_t>(bottom - 1, height_ - 1);
    for (int64_t y = firstRow; y <= lastRow; ++y) {
        plot(left, y, value);
        plot(right, y, value);
    }
}

void DisplayDevice::fillBox(int x1, int y1, int x2, int y2, int colour) {
    const uint8_t value = colourValue(colour);
    const int64_t firstRow = std::max<int64_t>(std::min(y1, y2), 0);
    const int64_t lastRow = std::min<int64_t>(std::max(y1, y2), height_ - 1);
    for (int64_t y = firstRow; y <= lastRow; ++y) {
        fillRow(y, x1, x2, value);
    }
}

void DisplayDevice::drawCircle(int centreX, int centreY, int radius, int colour) {
    // A negative radius draws nothing; radius 0 is the centre pixel.
    if (radius < 0) {
        return;
    }
    const uint8_t value = colourValue(colour);
    const int64_t r = radius;
    const int64_t cx = centreX;
    const int64_t cy = centreY;

    // The octant runs over x = 0 .. lastX, the columns where x <= circleY(x).
    int64_t low = 0;
    int64_t high = r;
    while (low < high) {
        const int64_t middle = low + (high - low + 1) / 2;
        if (middle <= circleY(r, middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    const int64_t lastX = low;

    // Octant column x gives the points (cx +- x, cy +- y) and (cx +- y, cy +- x). Only the
    // columns that put one of those on the screen horizontally (first four) or vertically
    // (last four) are visited; each such range is at most one screen side long.
    const auto visit = [&](int64_t from, int64_t to, bool xOnAxis) {
        from = std::max<int64_t>(from, 0);
        to = std::min(to, lastX);
        for (int64_t x = from; x <= to; ++x) {
            const int64_t y = circleY(r, x);
            if (xOnAxis) {
                plot(cx + x, cy + y, value);
                plot(cx - x, cy + y, value);
                plot(cx + x, cy - y, value);
                plot(cx - x, cy - y, value);
            } else {
                plot(cx + y, cy + x, value);
                plot(cx - y, cy + x, value);
                plot(cx + y, cy - x, value);
                plot(cx - y, cy - x, value);
            }
        }
    };
    visit(-cx, width_ - 1 - cx, true);
    visit(cx - (width_ - 1), cx, true);
    visit(-cy, height_ - 1 - cy, false);
    visit(cy - (height_ - 1), cy, false);
}

void DisplayDevice::floodFill(int x, int y, int colour, int borderColour) {
    if (!onScreen(x, y)) {
        return;
    }
    const uint8_t value = colourValue(colour);
    const uint8_t border = colourValue(borderColour);
    if (pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)] == border) {
        return;
    }
    ++frameSerial_;
    if (value == border) {
        // A filled pixel turns into a border pixel, so the picture itself marks what is done.
        fillRuns<false>(pixels_.data(), nullptr, 0, width_, height_, x, y, value, border,
                        fillStack_);
        return;
    }
    // Otherwise the filled pixels are marked with this fill's number, so that no mark is
    // ever cleared between fills; the marks start afresh only when the number wraps.
    if (fillMarks_.size() != pixels_.size() || fillNumber_ == UINT16_MAX) {
        fillMarks_.assign(pixels_.size(), 0);
        fillNumber_ = 0;
    }
    const uint16_t number = ++fillNumber_;
    fillRuns<true>(pixels_.data(), fillMarks_.data(), number, width_, height_, x, y, value, border,
                   fillStack_);
}

}  // namespace dovrin
