// The screensaver's rules: when it may start, across midnight, and the pace of its batches of
// points on hosts with and without a display rate.
#include <gtest/gtest.h>

#include "desktop/screensaver.h"

namespace dovrin {
namespace {

TEST(ScreensaverRules, StartsOnlyWhenOnInFrontOfTheDesktopAndStrictlyAfterTheIdleTime) {
    // On, 60 idle seconds, the latest activity at 100 s past midnight.
    const screensaver::Watch desktop{{1, 60}, 100.0f, 0, 0};
    struct Case {
        const char* what;
        screensaver::Watch watch;
        float timeOfDay;
        bool starts;
    };
    const Case cases[] = {
        {"past the idle time", desktop, 160.5f, true},
        {"exactly the idle time", desktop, 160.0f, false},
        {"switched off", {{0, 60}, 100.0f, 0, 0}, 500.0f, false},
        {"a window has the focus", {{1, 60}, 100.0f, 0, 2}, 500.0f, false},
        {"the full-screen view", {{1, 60}, 100.0f, 1, 0}, 500.0f, false},
        // Activity late in the day: after midnight the difference is negative.
        {"across midnight", {{1, 60}, 86390.0f, 0, 0}, 120.0f, false},
        {"no idle time", {{1, 0}, 100.0f, 0, 0}, 100.5f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screensaver::armed(c.watch) && screensaver::idlePast(c.watch, c.timeOfDay),
                  c.starts)
            << c.what;
    }
    EXPECT_DOUBLE_EQ(screensaver::secondsUntilIdle(desktop, 130.0f), 30.0);
}

TEST(ScreensaverRules, BatchesFollowTheDisplayRateAndAHostThatFellBehindStartsAfresh) {
    struct Case {
        double frameInterval;
        double batchSeconds;
        int points;
    };
    const Case cases[] = {
        {0.0, 0.01, 200},           // no display rate: the shortest batch
        {0.005, 0.01, 200},         // faster than the shortest batch
        {1.0 / 60, 1.0 / 60, 333},  // one batch a picture
        {0.1, 0.1, 2000},
    };
    for (const Case& c : cases) {
        const screensaver::Pace pace = screensaver::paceFor(c.frameInterval);
        EXPECT_DOUBLE_EQ(pace.batchSeconds, c.batchSeconds) << c.frameInterval;
        EXPECT_EQ(pace.pointsPerBatch, c.points) << c.frameInterval;
    }
    const screensaver::Pace pace = screensaver::paceFor(0.1);
    EXPECT_DOUBLE_EQ(screensaver::nextBatchEnd(pace, 10.0, 10.05), 10.1);  // on time
    EXPECT_DOUBLE_EQ(screensaver::nextBatchEnd(pace, 10.0, 10.15), 10.1);  // within a batch
    EXPECT_DOUBLE_EQ(screensaver::nextBatchEnd(pace, 10.0, 12.0), 11.9);   // fell behind
}

}  // namespace
}  // namespace dovrin
