// Finding and colouring the pixels that changed since the last show.
#include "host/sdl/picture_changes.h"

#include <algorithm>
#include <cstring>

namespace dovrin {

void PictureChanges::addPointerRows(const FrameCopy& frame, std::vector<int>& rowMarks) const {
    // The rows under the arrow where it was and where it is, from the left edge to the right:
    // the arrow is drawn over whatever lies there.
    for (const FrameCopy* at : {&shown_, &frame}) {
        if (!at->pointerVisible) {
            continue;
        }
        const int top = std::max(0, static_cast<int>(at->pointerY));
        const int bottom = std::min(frame.height, at->pointerY + kPointerHeight);
        for (int y = top; y < bottom; ++y) {
            rowMarks[static_cast<std::size_t>(y)] = 1;
        }
    }
}

void PictureChanges::addChangedRuns(int y, const uint8_t* now, const uint8_t* before,
                                    std::size_t width) {
    // Eight pixels are compared at a time; pixels that changed less than kJoinGap apart are
    // one run.
    constexpr std::size_t kWord = sizeof(uint64_t);
    constexpr int kJoinGap = 16;
    bool open = false;
    const auto add = [&](std::size_t x) {
        const int at = static_cast<int>(x);
        if (open && at - runs_.back().right <= kJoinGap) {
            runs_.back().right = at;
        } else {
            runs_.push_back(RowRun{y, at, at});
            open = true;
        }
    };
    std::size_t x = 0;
    for (; x + kWord <= width; x += kWord) {
        uint64_t a = 0;
        uint64_t b = 0;
        std::memcpy(&a, now + x, kWord);
        std::memcpy(&b, before + x, kWord);
        if (a == b) {
            continue;
        }
        for (std::size_t i = x; i < x + kWord; ++i) {
            if (now[i] != before[i]) {
                add(i);
            }
        }
    }
    for (; x < width; ++x) {
        if (now[x] != before[x]) {
            add(x);
        }
    }
}

const std::vector<RowRun>& PictureChanges::update(const FrameCopy& frame,
                                                  std::vector<uint32_t>& rgb) {
    runs_.clear();
    const auto width = static_cast<std::size_t>(std::max(frame.width, 0));
    whole_ = shown_.width != frame.width || shown_.height != frame.height ||
             shown_.palette != frame.palette || rgb.size() != frame.pixels.size() ||
             shown_.pixels.size() != frame.pixels.size();
    if (whole_) {
        composePicture(frame, rgb);
        for (int y = 0; y < frame.height; ++y) {
            runs_.push_back(RowRun{y, 0, frame.width - 1});
        }
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            colours_[i] = paletteColour(frame.palette[i]);
        }
        shown_ = frame;
        return runs_;
    }
    const bool pointerMoved = shown_.pointerVisible != frame.pointerVisible ||
                              (frame.pointerVisible && (shown_.pointerX != frame.pointerX ||
                                                        shown_.pointerY != frame.pointerY));
    std::vector<int> pointerRows(static_cast<std::size_t>(frame.height), 0);
    if (pointerMoved) {
        addPointerRows(frame, pointerRows);
    }
    for (int y = 0; y < frame.height; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * width;
        const uint8_t* now = frame.pixels.data() + start;
        uint8_t* before = shown_.pixels.data() + start;
        const std::size_t firstRun = runs_.size();
        if (pointerRows[static_cast<std::size_t>(y)] != 0) {
            runs_.push_back(RowRun{y, 0, frame.width - 1});
        } else {
            addChangedRuns(y, now, before, width);
        }
        for (std::size_t i = firstRun; i < runs_.size(); ++i) {
            const RowRun& run = runs_[i];
            for (int x = run.left; x <= run.right; ++x) {
                rgb[start + static_cast<std::size_t>(x)] = colours_[now[x]];
            }
            std::memcpy(before + run.left, now + run.left,
                        static_cast<std::size_t>(run.right - run.left + 1));
        }
    }
    if (frame.pointerVisible) {
        forEachPointerPixel(frame.pointerX, frame.pointerY, frame.width, frame.height,
                            [&](int x, int y, PointerInk ink) {
                                rgb[static_cast<std::size_t>(y) * width + x] =
                                    ink == PointerInk::Outline ? 0x000000 : 0xFFFFFF;
                            });
    }
    shown_.pointerVisible = frame.pointerVisible;
    shown_.pointerX = frame.pointerX;
    shown_.pointerY = frame.pointerY;
    return runs_;
}

}  // namespace dovrin
