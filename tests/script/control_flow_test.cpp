// "if" blocks, "goto" labels and "end".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_harness.h"

namespace dovrin::test {
namespace {

// Runs a script whose block sets r% to 1 when it runs: declarations, the "if" line, the
// block, "end_if". Returns r%.
int16_t blockRuns(const std::vector<std::string>& setup, const std::string& condition) {
    EngineHarness h;
    std::vector<std::string> lines = {"' Vyro_file", "dim r%"};
    lines.insert(lines.end(), setup.begin(), setup.end());
    lines.push_back(condition);
    lines.push_back("let r% = 1");
    lines.push_back("end_if");
    h.load("IF.BAS", lines);
    h.step(static_cast<int>(lines.size()) + 2);
    EXPECT_EQ(h.slot().programCounter, static_cast<int>(lines.size())) << condition;
    const int16_t first = h.intValue("r%");
    // The "if" line met again runs on what its first run worked out, and must decide alike.
    h.slot().intVarValues[static_cast<std::size_t>(h.engine.findIntVariable(1, "r%"))] = 0;
    h.slot().programCounter = static_cast<int16_t>(lines.size() - 3);
    h.step(3);
    EXPECT_EQ(h.slot().programCounter, static_cast<int>(lines.size())) << condition;
    EXPECT_EQ(h.intValue("r%"), first) << condition << " met again";
    return first;
}

TEST(If, IntegerComparisons) {
    const struct {
        std::vector<std::string> setup;
        std::string condition;
        int16_t runs;
    } cases[] = {
        {{"dim n%", "let n% = 3"}, "if n% = 3", 1},
        {{"dim n%", "let n% = 3"}, "if n% = 4", 0},
        {{"dim n%", "let n% = 3"}, "if n% > 2", 1},
        {{"dim n%", "let n% = 3"}, "if n% > 3", 0},
        {{"dim n%", "let n% = 3"}, "if n% < 4", 1},
        {{"dim n%", "let n% = -3"}, "if n% < -2", 1},
        {{"dim n%", "let n% = 2"}, "if n% < 2.5", 1},  // not rounded
        {{"dim n%", "let n% = 2"}, "if n% = 2.5", 0},
        {{"dim n%", "let n% = 3"}, "if n% == 4", 1},  // no comparison: the block runs
        {{"dim n%", "let n% = 3"}, "if n% <> 3", 1},
        {{"dim n%"}, "if n% =", 1},  // the missing right side is "=", which reads 0
        {{"dim n%", "let n% = 1"}, "if n% =", 0},
        {{"dim n%", "dim m%", "let n% = 3", "let m% = 3"}, "if n% = m%", 1},
        {{"dim n%", "dim m%", "let n% = 3", "let m% = 4"}, "if m% > n%", 1},
        {{"dim n%", "dim m%", "let n% = 3", "let m% = 4"}, "if n% < m%", 1},
        {{"dim n%", "dim m%", "let n% = 3", "let m% = 4"}, "if m% < n%", 0},
        {{"dim n%", "dim m%", "let n% = 3", "let m% = 4"}, "if n% = m%", 0},
        {{"dim n%", "let n% = 3"}, "if n% > q%", 1},  // undeclared reads 0
        {{}, "if q% = 0", 1},
        {{}, "if q = 0", 1},  // neither suffix: no comparison
        {{"dim n%", "let n% = 3"}, "if n% = &H3", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blockRuns(c.setup, c.condition), c.runs) << c.condition;
    }
}

TEST(If, StringComparisons) {
    const struct {
        std::vector<std::string> setup;
        std::string condition;
        int16_t runs;
    } cases[] = {
        {{"dim s$", "let s$ = \"yes\""}, "if s$ = \"yes\"", 1},
        {{"dim s$", "let s$ = \"yes\""}, "if s$ = \"Yes\"", 0},
        {{"dim s$", "let s$ = \"yes\""}, "if s$ = yes", 0},  // "yes" minus its ends is "e"
        {{"dim s$", "let s$ = \"e\""}, "if s$ = yes", 1},
        {{"dim s$"}, "if s$ = \"\"", 1},
        {{"dim s$"}, "if s$ = x", 1},  // one character: compared with the empty text
        {{"dim s$", "let s$ = \"a\""}, "if s$ = x", 0},
        // A quoted text with a blank: its first token without the quote and last letter.
        {{"dim s$", "let s$ = \"tw\""}, "if s$ = \"two words\"", 1},
        {{"dim s$", "dim t$", "let s$ = \"same\"", "let t$ = \"same\""}, "if s$ = t$", 1},
        {{"dim s$", "let s$ = \"x\""}, "if s$ > \"a\"", 1},  // only "=" compares
        {{"let u$ = \"zero\""}, "if v$ = \"zero\"", 1},      // undeclared: entry 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blockRuns(c.setup, c.condition), c.runs) << c.condition;
    }
}

TEST(If, AFailingIfSkipsToItsOwnEndIf) {
    EngineHarness h;
    h.load("NEST.BAS", {"' Vyro_file", "dim a%", "dim b%", "dim r%", "let a% = 1",
                        "if a% = 0",   // 5: fails
                        "if a% = 1",   // 6
                        "let r% = 9",  // 7
                        "end_if",      // 8
                        "let r% = 8",  // 9
                        "  end_if  ",  // 10: leading blanks still end the block
                        "if a% = 1",   // 11: holds
                        "if b% = 1",   // 12: fails
                        "let r% = 7",  // 13
                        "end_if",      // 14
                        "let b% = 5",  // 15
                        "end_if"});    // 16
    h.step(6);
    EXPECT_EQ(h.slot().programCounter, 11);  // a skipped block costs one pass
    h.step(10);
    EXPECT_EQ(h.slot().programCounter, 17);
    EXPECT_EQ(h.intValue("r%"), 0);
    EXPECT_EQ(h.intValue("b%"), 5);
}

TEST(If, WithoutAMatchingEndIfTheBlockRuns) {
    EngineHarness h;
    h.load("OPEN.BAS", {"' Vyro_file", "dim r%", "if r% = 5", "let r% = 1", "if r% = 1"});
    h.step(8);
    EXPECT_EQ(h.intValue("r%"), 1);
}

TEST(If, SearchesPassOverEmptyLines) {
    // Neither the skipped block nor the jump stops on the empty lines in between.
    EngineHarness h;
    h.load("HOLES.BAS", {"' Vyro_file", "dim r%", "if r% = 1", "", "end_if", "goto last", "",
                         "last", "let r% = 4"});
    h.step(8);
    EXPECT_EQ(h.intValue("r%"), 4);
    EXPECT_EQ(h.slot().programCounter, 9);
}

TEST(Goto, TakesTheLabelNearestTheStartAndCostsTwoPasses) {
    EngineHarness h;
    h.load("JUMP.BAS", {"' Vyro_file", "dim n%", "goto here", "here", "let n% = 1", "here"});
    h.step(3);
    EXPECT_EQ(h.slot().programCounter, 3);  // the goto stays on the label line
    EXPECT_EQ(h.intValue("n%"), 0);
    h.step();
    EXPECT_EQ(h.slot().programCounter, 4);

    EngineHarness back;
    back.load("BACK.BAS", {"' Vyro_file", "dim n%", "top", "let n% inc 1", "if n% < 3", "goto top",
                           "end_if", "top"});
    back.step(40);
    EXPECT_EQ(back.intValue("n%"), 3);
    EXPECT_EQ(back.slot().programCounter, 8);
}

TEST(Goto, LabelsMustBeWholeLinesAfterLineZero) {
    const struct {
        std::vector<std::string> lines;
        bool found;
    } cases[] = {
        {{"' Vyro_file", "goto here", "here"}, true},
        {{"' Vyro_file", "goto here", " here"}, false},
        {{"' Vyro_file", "goto here", "here "}, false},
        {{"' Vyro_file", "goto here", "Here"}, false},
        {{"Vyro_file", "goto Vyro_file"}, false},  // line 0 is never searched
        {{"' Vyro_file", "goto"}, false},          // looks for "goto", but not on itself
        {{"' Vyro_file", "goto", "goto"}, true},
    };
    for (const auto& c : cases) {
        EngineHarness h;
        ASSERT_EQ(h.load("LABEL.BAS", c.lines), 1);
        h.step(2);
        EXPECT_EQ(h.screenShows("LABEL NOT FOUND"), !c.found) << c.lines.back();
    }
}

TEST(End, FreesTheSlotAndLowersTheCurrentScript) {
    EngineHarness h;
    h.load("ONE.BAS", {"' Vyro_file one", "dim n%", "let n% inc 1"});
    h.load("TWO.BAS", {"' Vyro_file two", "dim k%", "end"});
    ASSERT_EQ(h.values.currentScript(), 2);
    h.host.waitUntil(100);
    h.step(3);
    EXPECT_EQ(h.values.currentScript(), 1);
    EXPECT_EQ(h.engine.scriptCount(), 1);
    EXPECT_EQ(h.slot(2).lineCount, 0);
    EXPECT_EQ(h.slot(2).intVarCount, 0);
    EXPECT_EQ(h.slot(2).programCounter, 0);
    EXPECT_GT(h.values.idleClock(), 0);
    h.step(3);  // slot 1 runs on
    EXPECT_EQ(h.intValue("n%"), 1);
    EXPECT_EQ(h.slot(1).programCounter, 3);
}

TEST(End, InSlotOneLeavesNoScriptRunning) {
    EngineHarness h;
    h.load("ONE.BAS", {"' Vyro_file one", "end"});
    h.step(2);
    EXPECT_EQ(h.values.currentScript(), 0);
    EXPECT_EQ(h.engine.scriptCount(), 0);
    h.step();
}

}  // namespace
}  // namespace dovrin::test
