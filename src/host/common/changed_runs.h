// The runs of pixels of a row that changed between two pictures of palette indices: what the
// window and the page colour and show again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dovrin {

// The pixels left..right (inclusive) of row y.
struct RowRun {
    int y = 0;
    int left = 0;
    int right = 0;
};

// Pixels that changed less than this far apart are one run.
constexpr int kRunJoinGap = 16;

// Adds to `runs` the runs of row y, left to right, where the `width` pixels of `now` differ
// from those of `before`. Eight pixels are compared at a time, so a row where a few hundred
// pixels of the picture changed is passed over nearly at once.
void addChangedRuns(int y, const uint8_t* now, const uint8_t* before, std::size_t width,
                    std::vector<RowRun>& runs);

}  // namespace dovrin
