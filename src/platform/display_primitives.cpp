// Lines, boxes, circles and the flood fill. Every primitive accepts any int coordinates:
// the arithmetic is 64-bit (128-bit where two spans multiply) and only the part of a shape
// that can touch the screen is ever stepped through, so a shape far off the screen costs no
// more than one on it.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/display_device.h"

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

// The scanline fill with a stack of spans (after Heckbert's seed fill): an entry is a span of
// row y - dy that was filled and the row y next to it, still to be scanned below the span.
// A run that reaches past the parent span's ends leaks back towards the parent row, which
// is pushed as well. Each pixel is tested a bounded number of times and the stack holds
// spans, not pixels, so a fill costs what its area costs. A pixel belongs to the fill while
// it is not of the border colour and is unmarked.
struct FillSpan {
    int y;
    int left;
    int right;
    int dy;
};

template <typename IsUnmarked, typename Mark>
void fillSpans(uint8_t* pixels, int width, int height, int x, int y, uint8_t value, uint8_t border,
               IsUnmarked isUnmarked, Mark mark) {
    const auto at = [width](int px, int py) {
        return static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(px);
    };
    const auto inside = [&](int px, int py) {
        const std::size_t k = at(px, py);
        return pixels[k] != border && isUnmarked(k);
    };
    const auto fill = [&](int px, int py) {
        const std::size_t k = at(px, py);
        pixels[k] = value;
        mark(k);
    };
    std::vector<FillSpan> stack;
    const auto push = [&](int row, int left, int right, int dy) {
        if (row + dy >= 0 && row + dy < height) {
            stack.push_back({row + dy, left, right, dy});
        }
    };
    push(y, x, x, 1);
    push(y + 1, x, x, -1);
    while (!stack.empty()) {
        const FillSpan span = stack.back();
        stack.pop_back();
        const int row = span.y;
        const int dy = span.dy;
        int px = span.left;
        while (px >= 0 && inside(px, row)) {
            fill(px, row);
            --px;
        }
        int runLeft = px + 1;
        if (px < span.left) {
            // The run reached left past the parent span: what lies beyond it on the parent
            // row was never scanned from here.
            if (runLeft < span.left) {
                push(row, runLeft, span.left - 1, -dy);
            }
            px = span.left + 1;
        } else {
            // The span's left end is closed; find the first open pixel inside the span.
            ++px;
            while (px <= span.right && !inside(px, row)) {
                ++px;
            }
            runLeft = px;
            if (px > span.right) {
                continue;
            }
        }
        do {
            while (px < width && inside(px, row)) {
                fill(px, row);
                ++px;
            }
            push(row, runLeft, px - 1, dy);
            if (px > span.right + 1) {
                push(row, span.right + 1, px - 1, -dy);
            }
            ++px;
            while (px <= span.right && !inside(px, row)) {
                ++px;
            }
            runLeft = px;
        } while (px <= span.right);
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
        fillSpans(
            pixels_.data(), width_, height_, x, y, value, border, [](std::size_t) { return true; },
            [](std::size_t) {});
        return;
    }
    // Otherwise the filled pixels are marked with this fill's number, so that no mark is
    // ever cleared between fills; the marks start afresh only when the number wraps.
    if (fillMarks_.size() != pixels_.size() || fillNumber_ == UINT16_MAX) {
        fillMarks_.assign(pixels_.size(), 0);
        fillNumber_ = 0;
    }
    const uint16_t number = ++fillNumber_;
    uint16_t* marks = fillMarks_.data();
    fillSpans(
        pixels_.data(), width_, height_, x, y, value, border,
        [marks, number](std::size_t at) { return marks[at] != number; },
        [marks, number](std::size_t at) { marks[at] = number; });
}

}  // namespace dovrin
