// The engine's run of quiet passes: how many passes the clock's terms allow, where the clock
// ends, and where the run stops (a statement that touches more than its script, a fault).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine_harness.h"

namespace dovrin::test {
namespace {

struct QuietCase {
    const char* name;
    std::vector<std::string> script;
    int stepsBefore;  // statements stepped before the run
    double pollCost;
    double until;
    int polls;
    uint64_t passes;    // passes the run makes
    double clockAfter;  // exact: the polls' sums
    double lastPassStart;
    bool faulted;
    int16_t lineAfter;  // the program counter after the run
};

const std::vector<std::string> kCounter = {"' Vyro_file", "dim n%",       "let n% = 0",
                                           "again",       "let n% inc 1", "goto again"};

TEST(QuietRun, MakesThePassesWhoseLastPollStaysBeforeTheQuietTime) {
    // Costs of a quarter second add exactly, so a pass whose last poll lands on the quiet
    // time is the first one that is not made.
    const std::vector<QuietCase> cases = {
        {"two polls, the fourth pass lands on the time", kCounter, 2, 0.25, 2.0, 2, 3, 1.5, 1.0,
         false, 5},
        {"two polls, the fourth pass before it", kCounter, 2, 0.25, 2.01, 2, 4, 2.0, 1.5, false, 3},
        // A goto and its label are run together only when the label's pass stays quiet too.
        {"a goto whose label lands on the time", kCounter, 5, 0.25, 1.0, 2, 1, 0.5, 0.0, false, 3},
        {"a goto with its label", kCounter, 5, 0.25, 1.01, 2, 2, 1.0, 0.5, false, 4},
        {"three polls", kCounter, 2, 0.25, 2.0, 3, 2, 1.5, 0.75, false, 4},
        {"no time for a pass", kCounter, 2, 0.25, 0.5, 2, 0, 0.0, -1.0, false, 2},
        {"a quiet time of minus infinity", kCounter, 2, 0.25,
         -std::numeric_limits<double>::infinity(), 2, 0, 0.0, -1.0, false, 2},
        // The fault's pass is made, with the clock after its first poll, and ends the run.
        {"an undimmed target",
         {"' Vyro_file", "dim n%", "let u% = 1", "beep"},
         2,
         0.25,
         100.0,
         2,
         1,
         0.25,
         0.0,
         true,
         2},
        // A beep touches the sound: the run stops before it.
        {"stops before a beep",
         {"' Vyro_file", "dim n%", "let n% = 2", "if n% > 1", "end_if", "beep"},
         2,
         0.25,
         100.0,
         2,
         3,
         1.5,
         1.0,
         false,
         5},
    };
    for (const QuietCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        h.host.setEchoMessages(false);
        ASSERT_EQ(h.load("QUIET.BAS", c.script), 1);
        h.step(c.stepsBefore);
        QuietTerms clock{0.0, c.pollCost, c.until};
        const ScriptEngine::QuietRun run =
            h.engine.runQuietPasses(clock, c.until, c.polls, -1.0, Outcome::Advance);
        EXPECT_EQ(run.passes, c.passes);
        EXPECT_EQ(clock.nowSeconds, c.clockAfter);
        EXPECT_EQ(run.lastPassStart, c.lastPassStart);
        EXPECT_EQ(run.faulted, c.faulted);
        EXPECT_EQ(h.slot().programCounter, c.lineAfter);
    }
}

TEST(QuietRun, TheClockIsTheSumOfEveryPollAddedInTurn) {
    // A cost that no binary fraction holds: the run's clock must be the repeated sum, not a
    // product.
    EngineHarness h;
    ASSERT_EQ(h.load("SUMS.BAS", {"' Vyro_file", "dim n%", "let n% = 999", "again", "let n% dec 1",
                                  "if n% > 0", "goto again", "end_if", "beep"}),
              1);
    h.step(2);
    QuietTerms clock{12.345, 0.1e-6, 1e9};
    const ScriptEngine::QuietRun run =
        h.engine.runQuietPasses(clock, 1e9, 3, 0.0, Outcome::Advance);
    double expected = 12.345;
    for (uint64_t pass = 0; pass < run.passes * 3; ++pass) {
        expected += 0.1e-6;
    }
    EXPECT_EQ(run.passes, 1u + 999u * 4u - 1u);
    EXPECT_EQ(clock.nowSeconds, expected);
    EXPECT_EQ(h.intValue("n%"), 0);
    EXPECT_EQ(h.slot().programCounter, 8);  // the beep is left for a full pass
}

TEST(QuietRun, MatchesPassesMadeOneByOneAcrossStretchesOfTheClock) {
    // The run keeps the clock as a count of passes within a stretch of equally spaced doubles;
    // across a stretch's end, near the quiet time and with a cost that rounds to even, it must
    // still give the passes and times that stepping one pass at a time with the polls added
    // in turn gives.
    const std::vector<std::string> script = {
        "' Vyro_file",  "dim n%",    "dim m%",     "let n% = 9000", "again", "let m% = n% + 7",
        "let n% dec 1", "if n% > 0", "goto again", "end_if",        "beep"};
    struct Case {
        const char* name;
        double start;
        double cost;
        int polls;
        double until;
    };
    const double tieCost = 2.5 * 0x1p-51;  // two and a half units of [2, 4)
    const std::vector<Case> cases = {
        {"the headless cost across 2 s", 2.0 - 1e-5 * 700, 1e-5, 2, 1e9},
        {"three polls across 2 s", 2.0 - 1e-5 * 700, 1e-5, 3, 1e9},
        {"the window's cost", 1.0 - 1e-9 * 5, 1e-9, 2, 1e9},
        {"the quiet time mid-run", 0.75, 1e-5, 3, 0.75 + 1e-5 * 3 * 1234.5},
        {"a cost that rounds to even", std::nextafter(2.0, 4.0), tieCost, 2, 1e9},
        {"from time zero", 0.0, 1e-5, 2, 1e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness quiet;
        EngineHarness plain;
        for (EngineHarness* h : {&quiet, &plain}) {
            ASSERT_EQ(h->load("SPAN.BAS", script), 1);
            h->step(3);
        }
        QuietTerms clock{c.start, c.cost, c.until};
        const ScriptEngine::QuietRun run =
            quiet.engine.runQuietPasses(clock, c.until, c.polls, -1.0, Outcome::Advance);
        // One pass at a time: the polls first, then the statement, until the beep or the
        // quiet time.
        double now = c.start;
        double lastStart = -1.0;
        uint64_t passes = 0;
        while (plain.slot().programCounter != 10) {
            double after = now;
            for (int poll = 0; poll < c.polls; ++poll) {
                after = after + c.cost;
            }
            if (!(after < c.until)) {
                break;
            }
            plain.step(1);
            lastStart = now;
            now = after;
            ++passes;
        }
        EXPECT_GT(passes, 100U);
        EXPECT_EQ(run.passes, passes);
        EXPECT_EQ(std::bit_cast<uint64_t>(clock.nowSeconds), std::bit_cast<uint64_t>(now));
        EXPECT_EQ(std::bit_cast<uint64_t>(run.lastPassStart), std::bit_cast<uint64_t>(lastStart));
        EXPECT_EQ(quiet.slot().programCounter, plain.slot().programCounter);
        EXPECT_EQ(quiet.intValue("n%"), plain.intValue("n%"));
        EXPECT_EQ(quiet.intValue("m%"), plain.intValue("m%"));
    }
}

}  // namespace
}  // namespace dovrin::test
