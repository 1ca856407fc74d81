// The headless host's virtual clock: poll cost, waits that jump to the next input, the order
// of scheduled items, and the stops at the end of the timeline and at the time limit.
#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/test_drive.h"

namespace dovrin::test {
namespace {

// With a poll cost of zero only waits move the clock in these tests, so times can be checked
// exactly. The default limit of an hour lies far beyond the times they use.
HeadlessOptions exactOptions(double maxSeconds = 3600) {
    HeadlessOptions options;
    options.maxSeconds = maxSeconds;
    options.pollCostSeconds = 0;
    return options;
}

TEST(HeadlessHost, EveryPollCostsItsTime) {
    HeadlessOptions options;
    options.pollCostSeconds = 0.25;
    HeadlessHost host(options);
    // The cost is added before the time is returned, so the first reading is already 0.25. The
    // poll that finds nothing adds another 0.25, and now() reads the resulting 0.5 without a
    // charge.
    EXPECT_DOUBLE_EQ(host.monotonicSeconds(), 0.25);
    EXPECT_FALSE(host.pollInput());
    EXPECT_DOUBLE_EQ(host.now(), 0.5);
    // 43200 seconds is 12 x 3600: unless told otherwise, the run starts at noon.
    EXPECT_DOUBLE_EQ(host.startTimeOfDaySeconds(), 43200);
}

TEST(HeadlessHost, WaitJumpsToTheDeadlineOrTheNextInput) {
    HeadlessHost host(exactOptions());
    host.waitUntil(2);
    EXPECT_DOUBLE_EQ(host.now(), 2);
    host.scheduleKey(3, asciiKey('a'));
    host.waitUntil(10);
    EXPECT_DOUBLE_EQ(host.now(), 3);
    // An event not yet taken ends every wait at once.
    host.waitUntil(10);
    EXPECT_DOUBLE_EQ(host.now(), 3);
    // Taking the key is what lets the next wait go on to 10; left in the queue, it would hold the
    // clock at 3.
    ASSERT_TRUE(host.pollInput());
    host.waitUntil(10);
    EXPECT_DOUBLE_EQ(host.now(), 10);
    // A deadline in the past changes nothing.
    host.waitUntil(4);
    EXPECT_DOUBLE_EQ(host.now(), 10);
}

TEST(HeadlessHost, EventsArriveInTimeOrderAndAtEqualTimesInScheduleOrder) {
    HeadlessHost host(exactOptions());
    host.scheduleKey(2, asciiKey('c'));
    host.scheduleKey(1, asciiKey('a'));
    host.scheduleMouseMove(1, 5, 6);
    host.scheduleKey(1, asciiKey('b'));
    host.waitUntil(5);
    EXPECT_DOUBLE_EQ(host.now(), 1);
    std::string order;
    // All three items of time 1 are due together. The loop ends because polling costs nothing
    // here, so the clock stays at 1 and 'c' at 2 is not yet due.
    while (auto event = host.pollInput()) {
        order += event->kind == InputKind::Key ? static_cast<char>(event->key.code) : 'm';
    }
    EXPECT_EQ(order, "amb");
    host.waitUntil(5);
    EXPECT_DOUBLE_EQ(host.now(), 2);
    EXPECT_EQ(host.pollInput()->key.code, 'c');
}

TEST(HeadlessHost, ActionsRunAtTheirTimeWithoutEndingAWait) {
    HeadlessHost host(exactOptions());
    std::vector<double> ranAt;
    // The later action is scheduled first, to show that time decides the order. Each one sees its
    // own time in now(), while the wait carries on to 3.
    host.scheduleAction(1.5, [&] { ranAt.push_back(host.now()); });
    host.scheduleAction(0.5, [&] { ranAt.push_back(host.now()); });
    host.waitUntil(3);
    EXPECT_DOUBLE_EQ(host.now(), 3);
    EXPECT_EQ(ranAt, (std::vector<double>{0.5, 1.5}));
}

TEST(HeadlessHost, PollsReachScheduledItemsThroughTheirCost) {
    HeadlessOptions options;
    options.pollCostSeconds = 0.1;
    HeadlessHost host(options);
    host.scheduleKey(0.35, asciiKey('x'));
    // Starts at 1 because the poll that finds the key never enters the loop body. The clock reads
    // 0.1, 0.2, 0.3 and 0.4, so the key at 0.35 arrives with the fourth poll.
    int polls = 1;
    while (!host.pollInput()) {
        ++polls;
    }
    EXPECT_EQ(polls, 4);
}

TEST(HeadlessHost, EndOfTimelineStopsEveryCallOnceThePassed) {
    HeadlessHost host(exactOptions());
    bool dumped = false;
    host.scheduleAction(2, [&] { dumped = true; });
    host.scheduleKey(2.5, asciiKey('z'));
    // The action lies exactly on the end and still runs, and the wait up to 2 returns normally.
    // The key at 2.5 lies beyond the end, so it cannot cut short the wait to 3.
    host.setEndOfTimeline(2);
    host.waitUntil(2);
    EXPECT_TRUE(dumped);
    try {
        host.waitUntil(3);
        FAIL() << "the wait went past the end";
    } catch (const HostStopped& stopped) {
        EXPECT_STREQ(stopped.what(), "end of timeline");
    }
    EXPECT_DOUBLE_EQ(host.now(), 2);
    EXPECT_EQ(host.stopReason(), "end of timeline");
    EXPECT_THROW(host.monotonicSeconds(), HostStopped);
    EXPECT_THROW(host.pollInput(), HostStopped);
    // On a running host a deadline in the past returns at once; after the stop even that throws.
    EXPECT_THROW(host.waitUntil(1), HostStopped);
}

TEST(HeadlessHost, PollingPastTheEndStops) {
    HeadlessOptions options;
    options.pollCostSeconds = 0.3;
    HeadlessHost host(options);
    host.setEndOfTimeline(1);
    // Three polls bring the clock to 0.9. A fourth would reach 1.2, so it throws and the clock is
    // held at the end, 1.
    for (int i = 0; i < 3; ++i) {
        host.pollInput();
    }
    EXPECT_THROW(host.pollInput(), HostStopped);
    EXPECT_DOUBLE_EQ(host.now(), 1);
}

TEST(HeadlessHost, TimeLimitStopsAWaitForEver) {
    HeadlessHost host(exactOptions(60));
    try {
        host.waitUntil(std::numeric_limits<double>::infinity());
        FAIL() << "the wait did not stop";
    } catch (const HostStopped& stopped) {
        EXPECT_STREQ(stopped.what(), "time limit");
    }
    EXPECT_DOUBLE_EQ(host.now(), 60);
}

TEST(HeadlessHost, EarlierOfEndAndLimitNamesTheStop) {
    HeadlessHost host(exactOptions(5));
    // The limit of 5 comes before this end, so it gives the reason and the final time.
    host.setEndOfTimeline(10);
    EXPECT_THROW(host.waitUntil(20), HostStopped);
    EXPECT_EQ(host.stopReason(), "time limit");
    EXPECT_DOUBLE_EQ(host.now(), 5);
}

TEST(HeadlessHost, WaitForEverWithoutAnyLimitStillEnds) {
    // Nothing is scheduled and no limit is finite, so no moment exists to jump to. The wait has to
    // throw, or the run would hang.
    HeadlessHost host(exactOptions(std::numeric_limits<double>::infinity()));
    EXPECT_THROW(host.waitUntil(std::numeric_limits<double>::infinity()), HostStopped);
}

TEST(HeadlessHost, TonesAreKept) {
    HeadlessHost host;
    host.playTone(ToneEvent{1.5, 440, 0.25});
    ASSERT_EQ(host.tones().size(), 1u);
    EXPECT_DOUBLE_EQ(host.tones()[0].frequencyHz, 440);
}

}  // namespace
}  // namespace dovrin::test
