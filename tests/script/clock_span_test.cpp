// The clock of a span of quiet passes against the polls added one by one: for every start
// time, cost, poll count and quiet time, the span's passes and the time after each of them
// are exactly what the additions give, and the span ends only where the additions say it
// must (the quiet time, or the end of the start time's stretch of equally spaced doubles).
#include "script/clock_span.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace dovrin::test {
namespace {

// The unit of the stretch [2^k, 2^(k+1)) that holds t.
double unitOf(double t) {
    int exponent = 0;
    std::frexp(t, &exponent);  // t = f * 2^exponent, f in [0.5, 1)
    return std::ldexp(1.0, exponent - 53);
}

struct Sample {
    double now;
    double cost;
    int polls;
    double until;
};

// Checks one sample pass by pass, up to `most` passes; returns the span's passes.
uint64_t checkAgainstAdditions(const Sample& s, uint64_t most) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << "now " << s.now << " cost " << s.cost
                                    << " polls " << s.polls << " until " << s.until);
    const ClockSpan span = clockSpanFrom(s.now, s.cost, s.polls, s.until);
    const bool normal = std::isnormal(s.now) && s.now > 0;
    const double units = normal ? s.cost / unitOf(s.now) : 0;
    const bool tie = normal && units - std::floor(units) == 0.5;
    if (!normal || tie || !(s.cost >= 0)) {
        EXPECT_EQ(span.passes, 0U);
        return 0;
    }
    const double stretchEnd = 2 * std::ldexp(0.5, std::ilogb(s.now) + 1);
    double t = s.now;
    uint64_t pass = 0;
    for (; pass < most; ++pass) {
        // The next pass, poll by poll, as the plain run makes it.
        double next = t;
        bool leaves = false;
        for (int poll = 0; poll < s.polls; ++poll) {
            next = next + s.cost;
            leaves = leaves || next >= stretchEnd;
        }
        if (pass == span.passes) {
            // The span ends here: this pass is not quiet, or leaves the stretch.
            EXPECT_TRUE(!(next < s.until) || leaves) << "pass " << pass + 1;
            return span.passes;
        }
        if (!(next < s.until) || leaves) {
            ADD_FAILURE() << "pass " << pass + 1 << " of " << span.passes << " is not quiet";
            return span.passes;
        }
        t = next;
        if (bitsOfDouble(span.after(pass + 1)) != bitsOfDouble(t)) {
            ADD_FAILURE() << "pass " << pass + 1 << ": " << span.after(pass + 1) << " for " << t;
            return span.passes;
        }
    }
    return span.passes;
}

TEST(ClockSpan, EveryPassEndsWhereThePollsAddedOneByOneEnd) {
    std::mt19937_64 random(20270105);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::vector<double> hostCosts = {1e-5, 1e-9};
    std::vector<Sample> samples;
    const auto add = [&](double now, double cost, double until) {
        samples.push_back({now, cost, 2, until});
        samples.push_back({now, cost, 3, until});
    };
    for (int i = 0; i < 400; ++i) {
        // Start times over many stretches, costs of the hosts' and random ones, quiet times
        // a few thousand passes ahead.
        const double now = std::ldexp(1.0 + unit(random), static_cast<int>(random() % 40) - 20);
        const double cost = i % 3 < 2 ? hostCosts[static_cast<std::size_t>(i % 2)]
                                      : std::ldexp(unit(random), -static_cast<int>(random() % 30));
        add(now, cost, now + cost * 3 * std::floor(unit(random) * 4000));
        // A stretch's end a few passes ahead.
        const double end = std::ldexp(1.0, std::ilogb(now) + 1);
        add(end - cost * (1 + static_cast<double>(random() % 7)), cost,
            std::numeric_limits<double>::infinity());
        add(std::nextafter(end, 0.0), cost, std::numeric_limits<double>::infinity());
        add(std::ldexp(1.0, std::ilogb(now)), cost, end);
        // Costs of exactly half a unit more than a whole number of them, and near that.
        const double u = unitOf(now);
        const double tieCost = (static_cast<double>(random() % 50000) + 0.5) * u;
        add(now, tieCost, now + 1000 * tieCost);
        add(now, std::nextafter(tieCost, 1.0), now + 1000 * tieCost);
        add(now, std::nextafter(tieCost, 0.0), now + 1000 * tieCost);
        add(now, 0.5 * u, 2 * now);
        add(now, 0.4 * u, 2 * now);
    }
    // Quiet times right at a pass's end, and one unit either side of it.
    for (const double cost : hostCosts) {
        for (const int polls : {2, 3}) {
            double t = 1.75;
            for (int pass = 0; pass < 500; ++pass) {
                for (int poll = 0; poll < polls; ++poll) {
                    t = t + cost;
                }
            }
            for (const double until : {t, std::nextafter(t, 0.0), std::nextafter(t, 4.0)}) {
                samples.push_back({1.75, cost, polls, until});
            }
        }
    }
    // Times and costs that no span can take, and quiet times that allow no pass.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Sample& s :
         std::vector<Sample>{{0.0, 1e-5, 2, 1.0},
                             {-1.0, 1e-5, 2, 1.0},
                             {std::numeric_limits<double>::denorm_min(), 1e-5, 2, 1.0},
                             {inf, 1e-5, 2, inf},
                             {nan, 1e-5, 2, inf},
                             {1.0, -1e-5, 2, 2.0},
                             {1.0, nan, 2, 2.0},
                             {1.0, 1e-5, 2, nan},
                             {1.0, 1e-5, 2, -inf},
                             {1.0, 1e-5, 2, 1.0},
                             {1.0, 4.0, 2, inf},
                             {1.0, 0.0, 3, 0.5}}) {
        samples.push_back(s);
    }
    uint64_t spans = 0;
    for (const Sample& s : samples) {
        spans += checkAgainstAdditions(s, 200000) > 0 ? 1 : 0;
        if (testing::Test::HasFailure()) {
            return;
        }
    }
    // Most samples are spans of passes, not the cases that fall back to the additions.
    EXPECT_GT(spans, samples.size() / 2);
}

TEST(ClockSpan, ACostBelowHalfAUnitLeavesTheTimeWhereItIs) {
    const ClockSpan span = clockSpanFrom(1.0, 0x1p-54, 3, 2.0);
    EXPECT_EQ(span.passes, ClockSpan::kMostPasses);
    EXPECT_EQ(span.after(1000000), 1.0);
    EXPECT_EQ(1.0 + 0x1p-54, 1.0);
    EXPECT_EQ(clockSpanFrom(1.0, 0x1p-54, 3, 1.0).passes, 0U);
}

}  // namespace
}  // namespace dovrin::test
