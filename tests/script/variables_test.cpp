// "dim" and "let": declarations, every form of assignment, the shared string entry 0 and
// the message for an undeclared integer target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_harness.h"

namespace dovrin::test {
namespace {

// Runs the lines (after a marker line) until the script rests after its last line.
void runScript(EngineHarness& h, std::vector<std::string> lines) {
    lines.insert(lines.begin(), "' Vyro_file");
    ASSERT_EQ(h.load("VARS.BAS", lines), 1);
    h.step(static_cast<int>(lines.size()) + 2);
    ASSERT_EQ(h.slot().programCounter, static_cast<int>(lines.size()));
}

struct IntCase {
    std::vector<std::string> lines;
    std::string name;
    int16_t value;
};

TEST(Let, IntegerForms) {
    const IntCase cases[] = {
        {{"dim n%", "let n% = 3"}, "n%", 3},
        {{"dim n%", "let n% = 2.5"}, "n%", 2},
        {{"dim n%", "let n% = 5", "dim n%"}, "n%", 0},  // declaring again clears it
        {{"dim m%", "dim n%", "let m% = 7", "let n% = m%"}, "n%", 7},
        {{"dim n%", "let n% = 9", "let n% = q%"}, "n%", 0},  // undeclared first operand
        {{"dim m%", "dim n%", "let m% = 3", "let n% = m% + 1"}, "n%", 4},
        {{"dim m%", "dim n%", "let m% = 3", "let n% = 10 - m%"}, "n%", 7},
        {{"dim n%", "let n% = 4", "let n% = 3 + n%"}, "n%", 6},  // 3 is stored first
        {{"dim n%", "let n% = 7 + 2.5"}, "n%", 10},              // 9.5 to even
        {{"dim n%", "let n% = 5 +"}, "n%", 5},                   // the missing operand is "+"
        {{"dim m%", "dim k%", "dim n%", "let m% = 32767", "let k% = 1", "let n% = m% + k%"},
         "n%",
         -32768},
        {{"dim m%", "dim k%", "dim n%", "let m% = -32768", "let k% = 1", "let n% = m% - k%"},
         "n%",
         32767},
        {{"dim n%", "let n% = 32767 + 1"}, "n%", 32767},  // a number saturates
        {{"dim n%", "let n% = 40000"}, "n%", 32767},
        {{"dim n%", "let n% = -1e9"}, "n%", -32768},
        {{"dim n%", "let n% = &HFFFF"}, "n%", -1},
        {{"dim n%", "let n% = 2", "let n% inc 0.5"}, "n%", 2},
        {{"dim n%", "let n% = 2", "let n% inc 1.5"}, "n%", 4},
        {{"dim n%", "let n% = 2", "let n% dec 2"}, "n%", 0},
        {{"dim n%", "let n% = 32000", "let n% inc 1000"}, "n%", 32767},
        {{"dim m%", "dim n%", "let m% = 5", "let n% inc m%"}, "n%", 0},  // a name reads 0 here
        {{"dim n%", "let n% = 5", "let n% * 2"}, "n%", 5},
        {{"dim n%", "let n% = 5", "let n%"}, "n%", 5},
        {{"dim n%", "let n% = 5", "let n% = rnd"}, "n%", 0},
        {{"dim s$", "let s$ = \"hello\"", "dim n%", "let n% = len s$"}, "n%", 5},
        {{"dim s$", "dim n%", "let n% = len s$"}, "n%", 0},
        {{"let u$ = \"abc\"", "dim n%", "let n% = len v$"}, "n%", 3},  // entry 0
        {{"dim n%", "let n% = 4", "let n% = len 7"}, "n%", 4},
        {{"dim a %", "let a = 5"}, "a", 0},  // declared as "a", which let cannot assign
    };
    for (const IntCase& c : cases) {
        EngineHarness h;
        runScript(h, c.lines);
        ASSERT_NE(h.engine.findIntVariable(1, c.name), 0) << c.lines.back();
        EXPECT_EQ(h.intValue(c.name), c.value) << c.lines.back();
    }
}

// A line met again runs on what its first run worked out; the counting forms and sums then
// take a shorter way, which must give what the first run gives.
TEST(Let, CountingFormsMetAgain) {
    const struct {
        std::string start;
        std::string line;
        int16_t afterOnce;
        int16_t afterTwice;
    } cases[] = {
        {"let n% = 2", "let n% inc 1", 3, 4},
        {"let n% = 2", "let n% dec 3", -1, -4},
        {"let n% = 2", "let n% inc 1.5", 4, 6},  // 5.5 to even
        {"let n% = 2", "let n% inc 0.5", 2, 2},
        {"let n% = 32000", "let n% inc 700", 32700, 32767},
        {"let n% = -32000", "let n% dec 700", -32700, -32768},
        {"let n% = 5", "let n% inc m%", 5, 5},  // a name reads 0 here
        {"let n% = 5", "let n% dec &HFFFF", 6, 7},
        {"let n% = 5", "let n% inc 1e999", 32767, 32767},
        {"let n% = 5", "let n% = n% + 1", 6, 7},
        {"let n% = 5", "let n% = n% - 2.5", 2, 0},  // -0.5 to even
        {"let n% = 32000", "let n% = n% + 700", 32700, 32767},
        {"let m% = 20000", "let n% = n% + m%", 20000, -25536},  // two variables wrap
        {"let n% = 4", "let n% = 3 + n%", 6, 6},                // 3 is stored first
        {"let n% = 4", "let n% = m% - n%", 0, 0},
        {"let n% = 4", "let n% = n% + q%", 4, 4},  // undeclared: the name's number, 0
        {"let n% = 4", "let n% = 5 +", 5, 5},      // the missing operand is "+"
    };
    for (const auto& c : cases) {
        EngineHarness h;
        runScript(h, {"dim m%", "dim n%", c.start, c.line});
        EXPECT_EQ(h.intValue("n%"), c.afterOnce) << c.line;
        h.slot().programCounter = 4;
        h.step();
        EXPECT_EQ(h.slot().programCounter, 5) << c.line;
        EXPECT_EQ(h.intValue("n%"), c.afterTwice) << c.line;
    }
}

TEST(Let, RandomNumbersStayInTheirRange) {
    EngineHarness h;
    runScript(h, {"dim n%", "dim m%", "let n% = rnd 6", "let m% = rnd 6"});
    for (const char* name : {"n%", "m%"}) {
        EXPECT_GE(h.intValue(name), 0);
        EXPECT_LE(h.intValue(name), 6);
    }
}

struct StringCase {
    std::vector<std::string> lines;
    std::string name;
    std::string value;
};

TEST(Let, StringForms) {
    const StringCase cases[] = {
        {{"dim s$", "let s$ = \"a, b  c\""}, "s$", "a, b  c"},
        {{"dim s$", "let s$ = \"\""}, "s$", ""},
        {{"dim s$", "let s$ = \"open"}, "s$", ""},
        {{"dim s$", "let s$ = plain"}, "s$", ""},
        {{"dim s$", "let s$ = \"x\"", "let s$ \"y\""}, "s$", "x"},  // no "=": unchanged
        {{"dim s$", "let s$ = chr$ 65"}, "s$", "A"},
        {{"dim s$", "let s$ = chr$ 65.5"}, "s$", "B"},
        {{"dim s$", "let s$ = chr$ 321"}, "s$", "A"},
        {{"dim s$", "let s$ = chr$ -1"}, "s$", "\xff"},
        {{"dim s$", "let s$ = chr$ 70000"}, "s$", "p"},  // 70000 modulo 256 is 112
        {{"dim s$", "let s$ = chr$ 1e999"}, "s$", std::string(1, '\0')},
        {{"dim s$", "dim t$", "let t$ = \"tee\"", "let s$ = t$"}, "s$", "tee"},
        {{"dim s$", "let s$ = \"keep\"", "dim s$"}, "s$", "keep"},  // declaring again keeps
        // Undeclared names share entry 0.
        {{"dim s$", "let u$ = \"shared\"", "let s$ = v$"}, "s$", "shared"},
        {{"dim s$", "let s$ = w$"}, "s$", ""},
        // A first quoted word ending in "$" is read as a variable's name, quote included.
        {{"dim s$", "let u$ = \"zero\"", "let s$ = \"t$ and more\""}, "s$", "zero"},
    };
    for (const StringCase& c : cases) {
        EngineHarness h;
        runScript(h, c.lines);
        ASSERT_NE(h.engine.findStringVariable(1, c.name), 0) << c.lines.back();
        EXPECT_EQ(h.stringValue(c.name), c.value) << c.lines.back();
    }
}

TEST(Dim, TheKindComesFromTheEndOfTheLine) {
    EngineHarness h;
    runScript(h, {"dim a% b%", "dim c% ", "dim d$ e%", "dim f", "dim a%"});
    EXPECT_EQ(h.slot().intVarCount, 2);  // a% and d$ (as an integer name)
    EXPECT_EQ(h.engine.findIntVariable(1, "a%"), 1);
    EXPECT_EQ(h.engine.findIntVariable(1, "d$"), 2);
    EXPECT_EQ(h.engine.findIntVariable(1, "b%"), 0);
    EXPECT_EQ(h.engine.findIntVariable(1, "c%"), 0);
    EXPECT_EQ(h.slot().strVarCount, 0);
}

TEST(Dim, ASixteenthDeclarationDoesNothing) {
    EngineHarness h;
    std::vector<std::string> lines;
    for (int i = 1; i <= 16; ++i) {
        lines.push_back("dim v" + std::to_string(i) + "%");
        lines.push_back("dim s" + std::to_string(i) + "$");
    }
    runScript(h, lines);
    EXPECT_EQ(h.slot().intVarCount, 15);
    EXPECT_EQ(h.slot().strVarCount, 15);
    EXPECT_EQ(h.engine.findIntVariable(1, "v15%"), 15);
    EXPECT_EQ(h.engine.findIntVariable(1, "v16%"), 0);
    EXPECT_EQ(h.engine.findStringVariable(1, "s16$"), 0);
}

TEST(Let, AnUndeclaredIntegerTargetSaysSoInEveryPass) {
    EngineHarness h;
    h.load("UNDIM.BAS", {"' Vyro_file", "let n% = 1", "dim n%"});
    h.step(4);
    EXPECT_EQ(h.slot().programCounter, 1);
    EXPECT_EQ(h.slot().intVarCount, 0);
    EXPECT_TRUE(h.screenShows("variable not dimmed"));
    // Printed in each of the three passes after the marker line, each time on a new line.
    EXPECT_EQ(h.machine.display.textCursorRow(), 4);
    EXPECT_EQ(h.slot().intVarValues[0], 0);  // entry 0 is never written
}

}  // namespace
}  // namespace dovrin::test
