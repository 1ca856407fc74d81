// Finding and colouring the pixels that changed since the last show.
#include "host/sdl/picture_changes.h"

#include <algorithm>
#include <cstring>

namespace dovrin {

namespace {

// Adds `run` to `runs`, which end in its row or an earlier one, joining it to the last run
// when that is of its row and near enough.
void addJoined(std::vector<RowRun>& runs, const RowRun& run) {
    // Runs come sorted by row and left edge, and both ends are inclusive. After 10..12, a run
    // 14..20 gives a difference of 2, and one that overlaps gives zero or less. A bridged gap is
    // merely coloured again from the same frame.
    if (!runs.empty() && runs.back().y == run.y && run.left - runs.back().right <= kRunJoinGap) {
        // The new run may lie inside the last one: 5..20 followed by 8..10 must still end at 20.
        runs.back().right = std::max(runs.back().right, run.right);
    } else {
        runs.push_back(run);
    }
}

}  // namespace

// Several frames may be taken before one is shown, so the runs gather in taken_ until update()
// clears them.
void PictureChanges::take(const FrameView& view, FrameCopy& latest) {
    const int width = std::max(view.width, 0);
    const int height = std::max(view.height, 0);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Without a copy of the same size there is nothing to compare with. Runs noted earlier belong
    // to the old picture, so they are dropped and takenWhole_ makes update() compose everything.
    if (view.pixels == nullptr || latest.width != width || latest.height != height ||
        latest.pixels.size() != count) {
        latest.assign(view);
        taken_.clear();
        takenWhole_ = true;
        return;
    }
    const auto rowWidth = static_cast<std::size_t>(width);
    fresh_.clear();
    for (int y = 0; y < height; ++y) {
        const uint8_t* now = view.pixels + static_cast<std::size_t>(y) * rowWidth;
        uint8_t* before = latest.pixels.data() + static_cast<std::size_t>(y) * rowWidth;
        if (std::memcmp(now, before, rowWidth) == 0) {
            continue;
        }
        // fresh_ already holds the runs of earlier rows; those from `first` on belong to this row.
        // They are copied only after the search, which needs the old pixels to compare with.
        const std::size_t first = fresh_.size();
        addChangedRuns(y, now, before, rowWidth, fresh_);
        for (std::size_t i = first; i < fresh_.size(); ++i) {
            std::memcpy(before + fresh_[i].left, now + fresh_[i].left,
                        static_cast<std::size_t>(fresh_[i].right - fresh_[i].left + 1));
        }
    }
    if (taken_.empty()) {
        taken_.swap(fresh_);
    } else {
        joinFreshRuns();
    }
    // A new palette notes no runs; update() finds it by comparing with shown_ and then recolours
    // the whole picture. A null palette keeps the one already held.
    if (view.palette != nullptr) {
        latest.palette = *view.palette;
    }
    latest.pointerVisible = view.pointerVisible;
    latest.pointerX = view.pointerX;
    latest.pointerY = view.pointerY;
}

// Merges two sorted lists in one pass, so that taken_ stays sorted and update() can walk it once.
// Row 2 with 0..5 taken and 4..8 fresh becomes 0..8.
void PictureChanges::joinFreshRuns() {
    joined_.clear();
    const auto before = [](const RowRun& a, const RowRun& b) {
        return a.y != b.y ? a.y < b.y : a.left < b.left;
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < taken_.size() || j < fresh_.size()) {
        // The end of fresh_ is tested first, so fresh_[j] is not read past it; if taken_ is used
        // up instead, the loop's condition guarantees that a fresh run is left.
        const bool fromTaken =
            j == fresh_.size() || (i < taken_.size() && before(taken_[i], fresh_[j]));
        addJoined(joined_, fromTaken ? taken_[i++] : fresh_[j++]);
    }
    taken_.swap(joined_);
}

// Needs pointerRows_ already sized to the frame's height, and shown_ still holding the pointer of
// the previous show.
void PictureChanges::markPointerRows(const FrameCopy& frame) {
    // The rows under the arrow where it was and where it is, from the left edge to the right:
    // the arrow is drawn over whatever lies there.
    const auto mark = [&](bool visible, int16_t pointerY) {
        if (!visible) {
            return;
        }
        // An arrow partly above or below the picture marks only the rows inside it, which keeps
        // the index within pointerRows_.
        const int top = std::max(0, static_cast<int>(pointerY));
        const int bottom = std::min(frame.height, pointerY + kPointerHeight);
        for (int y = top; y < bottom; ++y) {
            pointerRows_[static_cast<std::size_t>(y)] = 1;
        }
    };
    mark(shown_.pointerVisible, shown_.pointerY);
    mark(frame.pointerVisible, frame.pointerY);
}

const std::vector<RowRun>& PictureChanges::update(const FrameCopy& frame,
                                                  std::vector<uint32_t>& rgb) {
    runs_.clear();
    const auto width = static_cast<std::size_t>(std::max(frame.width, 0));
    const int height = std::max(frame.height, 0);
    // forget() works through this test, as a shown width of 0 matches no frame with pixels. A
    // changed palette counts too, since it can alter pixels whose index stayed the same.
    whole_ = takenWhole_ || shown_.width != frame.width || shown_.height != frame.height ||
             shown_.palette != frame.palette || rgb.size() != frame.pixels.size();
    takenWhole_ = false;
    if (whole_) {
        composePicture(frame, rgb);
        for (int y = 0; y < frame.height; ++y) {
            runs_.push_back(RowRun{y, 0, frame.width - 1});
        }
        // Later partial updates look colours up here; the palette comparison above keeps the table
        // in step with the frame.
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            colours_[i] = paletteColour(frame.palette[i]);
        }
        shown_.width = frame.width;
        shown_.height = frame.height;
        shown_.palette = frame.palette;
    } else {
        // A hidden pointer that moves changes nothing on screen, so its position counts only while
        // it shows.
        const bool pointerMoved = shown_.pointerVisible != frame.pointerVisible ||
                                  (frame.pointerVisible && (shown_.pointerX != frame.pointerX ||
                                                            shown_.pointerY != frame.pointerY));
        pointerRows_.assign(static_cast<std::size_t>(height), 0);
        if (pointerMoved) {
            markPointerRows(frame);
        }
        // The runs taken, by row, but the whole row where the arrow was or is.
        std::size_t next = 0;
        for (int y = 0; y < height; ++y) {
            const bool pointerRow = pointerRows_[static_cast<std::size_t>(y)] != 0;
            if (pointerRow) {
                // The full row stands in for its taken runs. Colouring it from the frame also
                // wipes the arrow from its old place.
                runs_.push_back(RowRun{y, 0, frame.width - 1});
            }
            // Runs of a pointer row are skipped but still stepped over; otherwise `next` would
            // stay on that row and the runs of later rows would be lost.
            for (; next < taken_.size() && taken_[next].y == y; ++next) {
                if (!pointerRow) {
                    runs_.push_back(taken_[next]);
                }
            }
        }
        for (const RowRun& run : runs_) {
            const std::size_t start = static_cast<std::size_t>(run.y) * width;
            const uint8_t* now = frame.pixels.data() + start;
            for (int x = run.left; x <= run.right; ++x) {
                rgb[start + static_cast<std::size_t>(x)] = colours_[now[x]];
            }
        }
        // The arrow goes on last, and even when it has not moved, because a changed run beneath it
        // has just been coloured over.
        if (frame.pointerVisible) {
            forEachPointerPixel(frame.pointerX, frame.pointerY, frame.width, frame.height,
                                [&](int x, int y, PointerInk ink) {
                                    rgb[static_cast<std::size_t>(y) * width + x] =
                                        ink == PointerInk::Outline ? 0x000000 : 0xFFFFFF;
                                });
        }
    }
    taken_.clear();
    shown_.pointerVisible = frame.pointerVisible;
    shown_.pointerX = frame.pointerX;
    shown_.pointerY = frame.pointerY;
    return runs_;
}

}  // namespace dovrin
