// The runs of changed pixels that the window and the page colour again: changes 16 pixels
// apart or less are one run, further apart two, and the pixels past the last group of eight
// count as the others do.
#include "host/common/changed_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dovrin {
namespace {

struct Case {
    const char* name;
    int width;
    std::vector<int> changed;  // the pixels that differ
    std::string runs;          // "left-right" of each run
};

std::string describe(const std::vector<RowRun>& runs) {
    std::string text;
    for (const RowRun& run : runs) {
        text +=
            (text.empty() ? "" : " ") + std::to_string(run.left) + "-" + std::to_string(run.right);
    }
    return text;
}

TEST(ChangedRunsTest, ChangesNearEachOtherAreOneRunAndTheRowsTailIsSeen) {
    const std::vector<Case> cases = {
        {"nothing changed", 640, {}, ""},
        {"one pixel", 640, {5}, "5-5"},
        {"16 apart: one run", 640, {3, 19}, "3-19"},
        {"17 apart: two runs", 640, {3, 20}, "3-3 20-20"},
        {"both ends of a row", 640, {0, 639}, "0-0 639-639"},
        {"a chain of near changes", 640, {0, 16, 32, 48}, "0-48"},
        {"the tail past the groups of eight", 13, {12}, "12-12"},
        {"a row shorter than a group", 5, {0, 4}, "0-4"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> before(static_cast<std::size_t>(c.width), 7);
        std::vector<uint8_t> now = before;
        for (int x : c.changed) {
            now[static_cast<std::size_t>(x)] = 9;
        }
        // Runs already there (an earlier row's) are kept and never joined to.
        std::vector<RowRun> runs = {RowRun{2, 0, 639}};
        addChangedRuns(3, now.data(), before.data(), now.size(), runs);
        ASSERT_FALSE(runs.empty()) << c.name;
        EXPECT_EQ(runs.front().y, 2) << c.name;
        EXPECT_EQ(runs.front().right, 639) << c.name;
        runs.erase(runs.begin());
        for (const RowRun& run : runs) {
            EXPECT_EQ(run.y, 3) << c.name;
        }
        EXPECT_EQ(describe(runs), c.runs) << c.name;
    }
}

}  // namespace
}  // namespace dovrin
