// The stepper: one statement a pass, the keyword rule, comments, empty lines and the
// argument rules.
#include <gtest/gtest.h>

#include <vector>

#include "engine_harness.h"

namespace dovrin::test {
namespace {

// Small scripts are loaded into an engine and stepped a set number of passes, then the slot's
// program counter, variables and output are compared. The counter is a zero-based line index: a
// pass runs the line it points at and moves on by one, unless a jump or a false "if" sends it
// elsewhere. On an empty line or past the last one it stays put, so surplus passes change nothing.
// The two argument tests at the end check how a statement's tokens become numbers and strings, and
// that a name declared late is still found.
TEST(Stepper, CounterLoopRunsPassByPassAndRestsAfterItsLastLine) {
    EngineHarness h;
    ASSERT_EQ(h.load("COUNTER.BAS", {"' Vyro_file counter", "dim n%", "let n% = 3", "again", "beep",
                                     "let n% dec 1", "if n% > 0", "goto again", "end_if"}),
              1);
    EXPECT_EQ(h.slot().lineCount, 9);
    // The counter after each pass: three rounds of the loop, the last leaving it.
    const std::vector<int> counters = {1, 2, 3, 4, 5, 6, 7, 3, 4, 5, 6,
                                       7, 3, 4, 5, 6, 9, 9, 9, 9, 9};
    // The "goto" at index 7 sets the counter to 3, the label, which takes a pass of its own. When
    // n% reaches 0, the "if" at index 6 jumps beyond "end_if" at index 8, straight to 9.
    std::vector<int> seen;
    for (std::size_t pass = 0; pass < counters.size(); ++pass) {
        h.step();
        seen.push_back(h.slot().programCounter);
    }
    EXPECT_EQ(seen, counters);
    EXPECT_EQ(h.intValue("n%"), 0);
    EXPECT_EQ(h.beeps(), 3);
    EXPECT_EQ(h.engine.scriptCount(), 1);  // resting keeps the slot
}

// Keywords match in lower case only, and a leading tab becomes part of the word, so none of the
// three odd "let" spellings assigns. The line of blanks is not an empty line: it is passed over
// like the rest.
TEST(Stepper, WordsThatAreNoKeywordsAdvanceAndDoNothing) {
    EngineHarness h;
    h.load("WORDS.BAS",
           {"' Vyro_file", "dim n%",         "Let n% = 5",   "LET n% = 5", "\tlet n% = 5",
            "'let n% = 5", "rem let n% = 5", "' let n% = 5", "   ",        "label",
            "do",          "loop",           "for",          "next",       "gosub",
            "return",      "paint",          "locate",       "playwav",    "currdrive",
            "currpath",    "copyfile",       "driveready",   "numdrives",  "dir",
            "end_if"});
    const int lines = h.slot().lineCount;
    // One pass for each line: a word that jumped, waited or stopped the script would leave the
    // counter short of the line count.
    h.step(lines);
    EXPECT_EQ(h.slot().programCounter, lines);
    EXPECT_EQ(h.intValue("n%"), 0);
    h.step(3);
    EXPECT_EQ(h.slot().programCounter, lines);  // resting on the empty line after the script
}

TEST(Stepper, AnEmptyLineStopsTheScriptForGood) {
    EngineHarness h;
    h.load("GAP.BAS", {"' Vyro_file", "dim n%", "", "let n% = 1"});
    h.step(10);
    // Two passes reach the gap at index 2 and the other eight stay there. n% is already declared
    // by then, so its 0 shows that the "let" behind the gap never ran.
    EXPECT_EQ(h.slot().programCounter, 2);
    EXPECT_EQ(h.intValue("n%"), 0);
}

TEST(Stepper, ACounterPastTheLastLineReadsAnEmptyLine) {
    EngineHarness h;
    h.load("PAST.BAS", {"' Vyro_file"});
    // The counter is set by hand to both sides of the one-line script; a step must check the range
    // before it reads a line, and must leave the counter as it found it.
    h.slot().programCounter = 61;
    h.step();
    EXPECT_EQ(h.slot().programCounter, 61);
    h.slot().programCounter = -1;
    h.step();
    EXPECT_EQ(h.slot().programCounter, -1);
}

TEST(Stepper, NoScriptOrAFreeSlotStepsNothing) {
    EngineHarness h;
    h.step();  // currentScript 0
    // Slot 3 is made current without a script in it, the second way a pass can have nothing to
    // run.
    h.values.makeScriptCurrent(3);
    h.step();
    EXPECT_EQ(h.slot(3).programCounter, 0);
}

TEST(Stepper, AReloadedSlotRunsItsNewLinesNotWhatWasWorkedOutBefore) {
    // Both scripts have lines of the same lengths, so the texts may even sit at the same
    // addresses; variables, jumps and keywords must still come from the new script.
    EngineHarness h;
    h.load("A.BAS", {"' Vyro_file", "dim a%", "let a% = 1", "goto xx", "xx", "end"});
    // These passes end with the counter at 5, on "end", which has not run yet.
    h.step(5);
    EXPECT_EQ(h.intValue("a%"), 1);
    h.step(2);  // "end" frees slot 1
    ASSERT_EQ(h.engine.scriptCount(), 0);
    h.load("B.BAS", {"' Vyro_file", "dim b%", "let b% = 2", "goto yy", "yy", "rem"});
    // Six lines take six passes, the jump to "yy" included, and the seventh rests at 6.
    h.step(7);
    EXPECT_EQ(h.intValue("b%"), 2);
    // Index 0 means not found, as declared variables count from 1.
    EXPECT_EQ(h.engine.findIntVariable(1, "a%"), 0);
    EXPECT_EQ(h.slot().programCounter, 6);
    EXPECT_FALSE(h.screenShows("LABEL NOT FOUND"));
}

TEST(Stepper, EditedLinesAreReadAfresh) {
    EngineHarness h;
    h.load("EDIT.BAS", {"' Vyro_file", "dim n%", "let n% = 1"});
    h.step(3);
    EXPECT_EQ(h.intValue("n%"), 1);
    h.slot().lines[2] = "let n% = 2";  // same length, possibly the same storage
    // The lines are read again after the edit and before the next step, and the counter goes back
    // to 2 so that the same line runs with its new text.
    h.engine.readLines(1);
    h.slot().programCounter = 2;
    h.step();
    EXPECT_EQ(h.intValue("n%"), 2);
    h.slot().lines[2] = "let n% = 1234567890123456789";  // a longer text, in new storage
    h.engine.readLines(1);
    h.slot().programCounter = 2;
    h.step();
    EXPECT_EQ(h.intValue("n%"), 32767);
}

TEST(Arguments, NumericArgumentReadsDeclaredIntegerVariablesElseTheNumber) {
    EngineHarness h;
    h.load("ARGS.BAS", {"' Vyro_file", "dim x%", "let x% = 100", "dim s$", "let s$ = \"BF\""});
    h.step(5);
    // Tokens count from 1 with the keyword as the first, so x% is token 2 and s$ is token 9.
    LooseStatement circle("circle x% 10.5 11.5 q% 1e9 -1e9 &HFFFF s$");
    const Statement statement = circle.statement();
    EXPECT_EQ(numericArgument(h.engine.context(), statement, 2), 100);
    // Halves go to the even neighbour: 10.5 gives 10, while 11.5 gives 12.
    EXPECT_EQ(numericArgument(h.engine.context(), statement, 3), 10);
    EXPECT_EQ(numericArgument(h.engine.context(), statement, 4), 12);
    EXPECT_EQ(numericArgument(h.engine.context(), statement, 5), 0);  // undeclared
    EXPECT_EQ(numericArgument(h.engine.context(), statement, 6), 32767);
    EXPECT_EQ(numericArgument(h.engine.context(), statement, 7), -32768);
    EXPECT_EQ(numericArgument(h.engine.context(), statement, 8), -1);
    EXPECT_EQ(stringArgument(h.engine.context(), statement, 9), "BF");
    EXPECT_EQ(stringArgument(h.engine.context(), statement, 20), "BF");  // the last token
    // Only string variables are replaced here; an integer variable's name comes back as plain
    // text, although x% is declared.
    EXPECT_EQ(stringArgument(h.engine.context(), statement, 2), "x%");
}

// In the first round y% is unknown and reads 0, so a% becomes 1 and the "if" lets "dim y%" run.
// After the jump back the same "let" must find y% = 5 and give 6; had it kept the failed lookup,
// a% would be 1 again and the loop would go on.
TEST(Arguments, ALineMetAgainSeesAVariableDeclaredSinceItsLastRun) {
    EngineHarness h;
    h.load("LATE.BAS", {"' Vyro_file", "dim a%", "again", "let a% = y% + 1", "if a% = 1", "dim y%",
                        "let y% = 5", "goto again", "end_if"});
    h.step(30);
    EXPECT_EQ(h.intValue("a%"), 6);
    EXPECT_EQ(h.slot().programCounter, 9);
}

}  // namespace
}  // namespace dovrin::test
