// The flood fill as it was before it worked by runs: Heckbert's stack of spans over a picture
// of byte pixels, testing and filling one pixel at a time. Kept for the benchmarks to measure
// the run fill against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dovrin {

inline void pixelAtATimeFill(std::vector<uint8_t>& picture, int width, int height, int x, int y,
                             uint8_t value) {
    struct Span {
        int y;
        int left;
        int right;
        int dy;
    };
    // The fill colour is the border's, as "circle" fills, so a filled pixel reads as border.
    const auto inside = [&](int px, int py) {
        return picture[static_cast<std::size_t>(py) * width + px] != value;
    };
    const auto fill = [&](int px, int py) {
        picture[static_cast<std::size_t>(py) * width + px] = value;
    };
    std::vector<Span> stack;
    const auto push = [&](int row, int left, int right, int dy) {
        if (row + dy >= 0 && row + dy < height) {
            stack.push_back({row + dy, left, right, dy});
        }
    };
    push(y, x, x, 1);
    push(y + 1, x, x, -1);
    while (!stack.empty()) {
        const Span span = stack.back();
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
            if (runLeft < span.left) {
                push(row, runLeft, span.left - 1, -dy);
            }
            px = span.left + 1;
        } else {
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

}  // namespace dovrin
