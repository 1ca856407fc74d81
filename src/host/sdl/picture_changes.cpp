// Finding and colouring the pixels that changed since the last show.
#include "host/sdl/picture_changes.h"

#include <algorithm>
#include <cstring>

namespace dovrin {

namespace {

constexpr std::size_t kWord = sizeof(uint64_t);

uint64_t wordAt(const uint8_t* pixels) {
    uint64_t word = 0;
    std::memcpy(&word, pixels, kWord);
    return word;
}

// The first and the last index in 0..width-1 where the rows differ, eight pixels at a time
// from either end; the rows must differ somewhere.
std::pair<std::size_t, std::size_t> differingEnds(const uint8_t* a, const uint8_t* b,
                                                  std::size_t width) {
    std::size_t left = 0;
    while (left + kWord <= width && wordAt(a + left) == wordAt(b + left)) {
        left += kWord;
    }
    while (a[left] == b[left]) {
        ++left;
    }
    std::size_t right = width;
    while (right >= left + kWord && wordAt(a + right - kWord) == wordAt(b + right - kWord)) {
        right -= kWord;
    }
    while (a[right - 1] == b[right - 1]) {
        --right;
    }
    return {left, right - 1};
}

}  // namespace

void PictureChanges::take(const FrameView& view, FrameCopy& latest) {
    const int width = std::max(view.width, 0);
    const int height = std::max(view.height, 0);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (view.pixels == nullptr || latest.width != width || latest.height != height ||
        latest.pixels.size() != count || taken_.size() != static_cast<std::size_t>(height)) {
        latest.assign(view);
        taken_.assign(static_cast<std::size_t>(height), Stretch{});
        takenWhole_ = true;
        return;
    }
    const auto rowWidth = static_cast<std::size_t>(width);
    for (std::size_t y = 0; y < taken_.size(); ++y) {
        const uint8_t* now = view.pixels + y * rowWidth;
        uint8_t* before = latest.pixels.data() + y * rowWidth;
        if (std::memcmp(now, before, rowWidth) == 0) {
            continue;
        }
        const auto [left, right] = differingEnds(now, before, rowWidth);
        std::memcpy(before + left, now + left, right - left + 1);
        Stretch& stretch = taken_[y];
        if (stretch.right < stretch.left) {
            stretch = Stretch{static_cast<int>(left), static_cast<int>(right)};
        } else {
            stretch.left = std::min(stretch.left, static_cast<int>(left));
            stretch.right = std::max(stretch.right, static_cast<int>(right));
        }
    }
    if (view.palette != nullptr) {
        latest.palette = *view.palette;
    }
    latest.pointerVisible = view.pointerVisible;
    latest.pointerX = view.pointerX;
    latest.pointerY = view.pointerY;
}

void PictureChanges::markPointerRows(const FrameCopy& frame) {
    // The rows under the arrow where it was and where it is, from the left edge to the right:
    // the arrow is drawn over whatever lies there.
    for (const FrameCopy* at : std::initializer_list<const FrameCopy*>{&shown_, &frame}) {
        if (!at->pointerVisible) {
            continue;
        }
        const int top = std::max(0, static_cast<int>(at->pointerY));
        const int bottom = std::min(frame.height, at->pointerY + kPointerHeight);
        for (int y = top; y < bottom; ++y) {
            pointerRows_[static_cast<std::size_t>(y)] = 1;
        }
    }
}

void PictureChanges::addChangedRuns(int y, const uint8_t* now, const uint8_t* before,
                                    std::size_t width) {
    // Eight pixels are compared at a time; pixels that changed less than kJoinGap apart are
    // one run.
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
        if (wordAt(now + x) == wordAt(before + x)) {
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
    const auto height = static_cast<std::size_t>(std::max(frame.height, 0));
    whole_ = takenWhole_ || shown_.width != frame.width || shown_.height != frame.height ||
             shown_.palette != frame.palette || rgb.size() != frame.pixels.size() ||
             shown_.pixels.size() != frame.pixels.size() || taken_.size() != height;
    takenWhole_ = false;
    if (whole_) {
        composePicture(frame, rgb);
        for (int y = 0; y < frame.height; ++y) {
            runs_.push_back(RowRun{y, 0, frame.width - 1});
        }
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            colours_[i] = paletteColour(frame.palette[i]);
        }
        shown_ = frame;
        taken_.assign(height, Stretch{});
        return runs_;
    }
    const bool pointerMoved = shown_.pointerVisible != frame.pointerVisible ||
                              (frame.pointerVisible && (shown_.pointerX != frame.pointerX ||
                                                        shown_.pointerY != frame.pointerY));
    pointerRows_.assign(height, 0);
    if (pointerMoved) {
        markPointerRows(frame);
    }
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t start = y * width;
        const uint8_t* now = frame.pixels.data() + start;
        uint8_t* before = shown_.pixels.data() + start;
        const std::size_t firstRun = runs_.size();
        Stretch& taken = taken_[y];
        if (pointerRows_[y] != 0) {
            runs_.push_back(RowRun{static_cast<int>(y), 0, frame.width - 1});
        } else if (taken.left <= taken.right) {
            const auto left = static_cast<std::size_t>(taken.left);
            addChangedRuns(static_cast<int>(y), now + left, before + left,
                           static_cast<std::size_t>(taken.right) - left + 1);
            for (std::size_t i = firstRun; i < runs_.size(); ++i) {
                runs_[i].left += taken.left;
                runs_[i].right += taken.left;
            }
        }
        taken = Stretch{};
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
