// Comparing rows of palette indices eight pixels at a time.
#include "host/common/changed_runs.h"

#include <cstring>

namespace dovrin {

namespace {

// Equal words are skipped whole; differing words and the row's tail go pixel by pixel to one
// lambda, which extends the last run or opens another.
constexpr std::size_t kWord = sizeof(uint64_t);

// The copy lets a word start at any address; byte order is irrelevant, as words are only tested
// for equality.
uint64_t wordAt(const uint8_t* pixels) {
    uint64_t word = 0;
    std::memcpy(&word, pixels, kWord);
    return word;
}

}  // namespace

void addChangedRuns(int y, const uint8_t* now, const uint8_t* before, std::size_t width,
                    std::vector<RowRun>& runs) {
    // Runs already in the vector, such as another row's, are never extended.
    const std::size_t firstRun = runs.size();
    const auto add = [&](std::size_t x) {
        const int at = static_cast<int>(x);
        // After a run ending at 10, a change at 26 joins it, while one at 27 opens a new run.
        if (runs.size() > firstRun && at - runs.back().right <= kRunJoinGap) {
            runs.back().right = at;
        } else {
            runs.push_back(RowRun{y, at, at});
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
    // For a width of 20, the words cover 0 to 15 and this loop 16 to 19.
    for (; x < width; ++x) {
        if (now[x] != before[x]) {
            add(x);
        }
    }
}

}  // namespace dovrin
