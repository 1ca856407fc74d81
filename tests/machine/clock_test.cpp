// The clock: time of day across midnight, waits cut short by keys, and the random sequence.
#include "machine/clock.h"

#include <gtest/gtest.h>

#include <set>

#include "host/headless/headless_host.h"
#include "machine/input_port.h"
#include "machine/keyboard.h"
#include "support/test_drive.h"

namespace dovrin::test {
namespace {

// A clock, its keyboard and a headless host without poll cost, so times are exact.
struct ClockBench {
    // By default the day starts at noon, 43200 seconds. The 3600 is the time limit in seconds at
    // which the host stops a wait that nothing else ends.
    explicit ClockBench(double startTimeOfDay = 43200)
        : host(HeadlessOptions{startTimeOfDay, 3600, true, 0}),
          link(host),
          port(link),
          clock(port),
          keyboard(port) {}
    // Members are built in the order they are declared here, and each one takes a reference or
    // value from those above it, so this order must stay.
    HeadlessHost host;
    HostLink link;
    InputPort port;
    Clock clock;
    Keyboard keyboard;
};

// One second after 86399.5 is 86400.5, which reads as 0.5 of the new day, while the monotonic time
// counts on from the host's start.
TEST(Clock, TimeOfDayRestartsAtMidnight) {
    ClockBench bench(86399.5);
    EXPECT_FLOAT_EQ(bench.clock.secondsSinceMidnight(), 86399.5f);
    bench.clock.waitUntil(1);
    EXPECT_NEAR(bench.clock.secondsSinceMidnight(), 0.5f, 1e-3);
    EXPECT_DOUBLE_EQ(bench.clock.monotonicSeconds(), 1);
}

// Floats of this size are 1/128 s apart, so 86399.9999 converted plainly would round up to
// 86400.0, a time that no day has.
TEST(Clock, TimeOfDayJustBeforeMidnightNeverReadsAFullDay) {
    ClockBench bench(86399.9999);
    float seconds = bench.clock.secondsSinceMidnight();
    EXPECT_LT(seconds, 86400.0f);
    EXPECT_GE(seconds, 0.0f);
}

TEST(Clock, SleepLastsItsTimeWithoutKeys) {
    ClockBench bench;
    bench.clock.sleepSeconds(2);
    EXPECT_DOUBLE_EQ(bench.host.now(), 2);
}

// The sleep notices the key without taking it, so the caller can still read it.
TEST(Clock, SleepEndsAtAKeyThatStaysPending) {
    ClockBench bench;
    bench.host.scheduleKey(0.75, asciiKey('k'));
    bench.clock.sleepSeconds(2);
    EXPECT_DOUBLE_EQ(bench.host.now(), 0.75);
    EXPECT_EQ(bench.keyboard.pollKey(), "k");
}

TEST(Clock, SleepEndsAtOnceWhenAKeyIsAlreadyWaiting) {
    ClockBench bench;
    bench.host.scheduleKey(0, asciiKey('k'));
    bench.clock.sleepSeconds(5);
    EXPECT_DOUBLE_EQ(bench.host.now(), 0);
    EXPECT_EQ(bench.keyboard.pollKey(), "k");
}

// Only keys cut a sleep short; after a mouse event it has to go on for the rest of its time.
TEST(Clock, SleepIgnoresMouseEvents) {
    ClockBench bench;
    bench.host.scheduleMouseMove(0.5, 10, 10);
    bench.host.scheduleButton(0.6, MouseButton::Left, true);
    bench.clock.sleepSeconds(1);
    EXPECT_DOUBLE_EQ(bench.host.now(), 1);
}

// Zero and negative lengths mean a sleep without a deadline, ended here by the key at 100 s.
TEST(Clock, SleepZeroOrLessWaitsForAKey) {
    for (double seconds : {0.0, -3.0}) {
        ClockBench bench;
        bench.host.scheduleKey(100, asciiKey('\r'));
        bench.clock.sleepSeconds(seconds);
        EXPECT_DOUBLE_EQ(bench.host.now(), 100) << seconds;
        EXPECT_EQ(bench.keyboard.pollKey(), "\r");
    }
}

TEST(Clock, SleepZeroWithoutKeysEndsAtTheTimeLimit) {
    ClockBench bench;
    EXPECT_THROW(bench.clock.sleepSeconds(0), HostStopped);
    EXPECT_DOUBLE_EQ(bench.host.now(), 3600);
}

// Unlike a sleep, this wait runs its full length, and both keys stay queued in order.
TEST(Clock, WaitUntilIgnoresKeysAndKeepsThem) {
    ClockBench bench;
    bench.host.scheduleKey(0.5, asciiKey('a'));
    bench.host.scheduleKey(0.7, asciiKey('b'));
    bench.clock.waitUntil(3);
    EXPECT_DOUBLE_EQ(bench.host.now(), 3);
    EXPECT_EQ(bench.keyboard.pollKey(), "a");
    EXPECT_EQ(bench.keyboard.pollKey(), "b");
}

// Two separate clocks must give the same values, and among 100000 of them none may occur twice.
TEST(Clock, RandomSequenceIsFixedAndInRange) {
    ClockBench first;
    ClockBench second;
    std::set<float> seen;
    for (int i = 0; i < 100000; ++i) {
        float value = first.clock.randomUnit();
        ASSERT_EQ(value, second.clock.randomUnit());
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        seen.insert(value);
    }
    // A generator stuck in a short cycle would repeat long before this.
    EXPECT_EQ(seen.size(), 100000u);
}

TEST(Clock, RandomSequenceCoversTheUnitInterval) {
    ClockBench bench;
    std::array<int, 10> tenths{};
    for (int i = 0; i < 10000; ++i) {
        // The index relies on values staying below 1: 0.99 gives 9, but 1.0 would give 10, past
        // the end.
        ++tenths[static_cast<std::size_t>(bench.clock.randomUnit() * 10)];
    }
    for (int count : tenths) {
        // An even spread puts 1000 values in each tenth; the bounds allow 200 either way.
        EXPECT_GT(count, 800);
        EXPECT_LT(count, 1200);
    }
}

}  // namespace
}  // namespace dovrin::test
