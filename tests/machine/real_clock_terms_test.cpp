// The quiet terms of a host on a real clock: the time never goes back, held input asks the
// host at every poll, and the number of polls a look at the input lets pass follows the real
// time that they take.
#include <gtest/gtest.h>

#include <vector>

#include "machine/host.h"

namespace dovrin::test {
namespace {

using QuietPolls = RealClockTerms::QuietPolls;

constexpr double kPollCost = 1e-9;
constexpr RealClockTerms::Stretch kStretch{512, 4096, 0.00025, 0.001};

// A host's terms and its real clock, driven as the emulated PC's link to the host drives
// them: it answers polls by the terms until one would reach their end, tells the host how far
// they brought the time, and the host's next look at the input opens the next stretch.
struct RealClockHost {
    explicit RealClockHost(RealClockTerms clockTerms) : terms(clockTerms) {
        terms.follow(realSeconds, false, QuietPolls::Open);
    }

    // One stretch: all of its polls (or `polls` of them), taking `seconds` of real time, and
    // then the look at the input; how many polls were answered quietly.
    int stretch(double seconds, int polls = -1) {
        QuietTerms quiet = terms.terms();
        int answered = 0;
        while ((polls < 0 || answered < polls) && quiet.pollQuietly()) {
            ++answered;
        }
        if (answered > 0) {
            terms.passedQuietly(quiet.nowSeconds);
        }
        realSeconds += seconds;
        terms.follow(realSeconds, false, QuietPolls::Open);
        return answered;
    }

    RealClockTerms terms;
    double realSeconds = 100;
};

TEST(RealClockTerms, QuietStretchesGrowWhileTheyAreQuickAndShrinkWhileTheyAreSlow) {
    struct Stretch {
        double seconds;
        int polls;  // -1: all that the stretch allows
        double pollsAfter;
    };
    const std::vector<Stretch> stretches = {
        {0.0001, -1, 1024},                       // used up quickly: twice as many
        {0.0001, -1, 2048},  {0.0005, -1, 2048},  // between the two bounds: as many
        {0.0001, -1, 4096},  {0.0001, -1, 4096},  // no more than the most
        {0.01, 100, 4096},  // ended early (a wait, the time read): however long, as many
        {0.0001, 100, 4096}, {0.002, -1, 2048},                     // used up slowly: half as many
        {0.002, -1, 1024},   {0.002, -1, 512},   {0.002, -1, 512},  // no fewer than the fewest
    };
    RealClockHost host(RealClockTerms(kPollCost, kStretch));
    EXPECT_EQ(host.terms.quietPolls(), 512);
    for (std::size_t n = 0; n < stretches.size(); ++n) {
        const double before = host.terms.quietPolls();
        const int answered = host.stretch(stretches[n].seconds, stretches[n].polls);
        if (stretches[n].polls < 0) {
            // Sums of the poll's cost round, so the last poll may just reach the end.
            EXPECT_NEAR(answered, before, 1) << "stretch " << n;
        }
        EXPECT_EQ(host.terms.quietPolls(), stretches[n].pollsAfter) << "stretch " << n;
    }
}

TEST(RealClockTerms, TimeNeverGoesBackAndHeldInputAsksTheHostAtEveryPoll) {
    RealClockHost host(RealClockTerms(kPollCost, kStretch));
    host.stretch(0.0001);
    const double quietTime = host.terms.nowSeconds();
    // The real clock read earlier than the quiet polls took the time: the time stays.
    host.terms.passedQuietly(quietTime + 0.5);
    host.terms.follow(host.realSeconds, false, QuietPolls::Keep);
    EXPECT_EQ(host.terms.nowSeconds(), quietTime + 0.5);

    host.terms.follow(host.realSeconds + 1, true, QuietPolls::Open);
    QuietTerms quiet = host.terms.terms();
    EXPECT_EQ(quiet.nowSeconds, host.realSeconds + 1);
    EXPECT_FALSE(quiet.pollQuietly());
    // Nor does the time that held input took say what a poll costs.
    const double polls = host.terms.quietPolls();
    host.terms.passedQuietly(quiet.nowSeconds);
    host.terms.follow(host.realSeconds + 1.00001, false, QuietPolls::Open);
    EXPECT_EQ(host.terms.quietPolls(), polls);
}

}  // namespace
}  // namespace dovrin::test
