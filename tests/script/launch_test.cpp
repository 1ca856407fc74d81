// launchFile and freeScriptSlot: the marker, the slot rules, the 61-line rule and the
// program run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_harness.h"

namespace dovrin::test {
namespace {

// Most tests load small scripts into a fresh EngineHarness and read the result back from the
// slots, the script count and the current script. A load gives the number of the slot taken, or 0
// when nothing was loaded, and a successful one makes the new script current. Slots and their
// lines are shared state within a harness, so the order of loads and frees in a test decides which
// slot comes next. The last test launches programs instead and looks at focus and ownership.
TEST(Launch, TheMarkerIsTheSecondTokenOfTheFirstLine) {
    const struct {
        std::string firstLine;
        bool loads;
    } cases[] = {
        {"' Vyro_file", true},
        {"rem Vyro_file", true},
        {"' Vyro_file counter demo", true},
        {"Vyro_file", true},
        {"',Vyro_file", true},
        {"   '   Vyro_file", true},
        {"'Vyro_file", false},
        {"' vyro_file", false},
        {"' Vyro_file2", false},
        {"' x Vyro_file", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EngineHarness h;
        EXPECT_EQ(h.load("M.BAS", {c.firstLine, "dim n%"}) != 0, c.loads) << c.firstLine;
        EXPECT_EQ(h.values.currentScript(), c.loads ? 1 : 0) << c.firstLine;
    }
}

TEST(Launch, OnlyTheExactExtensionsCount) {
    EngineHarness h;
    h.writeScript("A.BAS", {"' Vyro_file"});
    h.engine.launchFile("C:\\desk\\A.bas");
    h.engine.launchFile("C:\\desk\\A.Bas");
    h.engine.launchFile("C:\\desk\\A.TXT");
    // This name and the empty one are shorter than ".BAS", so the extension test has to cope with
    // a path that has no four characters to compare.
    h.engine.launchFile("AS");
    h.engine.launchFile("");
    EXPECT_EQ(h.engine.scriptCount(), 0);
    h.engine.launchFile("C:\\desk\\A.BAS");
    EXPECT_EQ(h.engine.scriptCount(), 1);
}

TEST(Launch, MissingAndEmptyFilesAreNotLoaded) {
    EngineHarness h;
    h.launch("NONE.BAS");
    h.writeScript("EMPTY.BAS", {});
    h.launch("EMPTY.BAS");
    EXPECT_EQ(h.engine.scriptCount(), 0);
    EXPECT_EQ(h.values.currentScript(), 0);
}

TEST(Launch, ASixthScriptBeepsAndChangesNothing) {
    EngineHarness h;
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(h.load("S" + std::to_string(i) + ".BAS", {"' Vyro_file"}), i);
    }
    // Neither 0 nor the script loaded last, so a refused load that touched the current script
    // would show.
    h.values.makeScriptCurrent(3);
    const std::size_t tonesBefore = h.host.tones().size();
    // Two lines against the one line of the others: a slot overwritten by this script would have a
    // lineCount of 2 below.
    h.load("S6.BAS", {"' Vyro_file", "dim n%"});
    EXPECT_EQ(h.engine.scriptCount(), 5);
    EXPECT_EQ(h.values.currentScript(), 3);
    EXPECT_EQ(h.host.tones().size(), tonesBefore + 1);
    for (int s = 1; s <= 5; ++s) {
        EXPECT_EQ(h.slot(s).lineCount, 1);
    }
}

TEST(Launch, AFreedSlotIsTakenAgainAndKeepsNothingOfItsLastScript) {
    EngineHarness h;
    std::vector<std::string> longer = {"' Vyro_file long", "dim n%", "let n% = 4", "x", "y"};
    ASSERT_EQ(h.load("A.BAS", longer), 1);
    ASSERT_EQ(h.load("B.BAS", {"' Vyro_file"}), 2);
    ASSERT_EQ(h.load("C.BAS", {"' Vyro_file"}), 3);
    h.values.makeScriptCurrent(2);
    h.step();
    h.engine.freeScriptSlot(2);
    EXPECT_EQ(h.engine.scriptCount(), 2);
    h.engine.freeScriptSlot(2);  // already free: the count stays right
    EXPECT_EQ(h.engine.scriptCount(), 2);

    // Slots 4 and 5 are free as well, so this shows that the lowest free slot is taken.
    ASSERT_EQ(h.load("D.BAS", {"' Vyro_file short"}), 2);
    h.engine.freeScriptSlot(1);
    ASSERT_EQ(h.load("E.BAS", {"' Vyro_file", "dim k%"}), 1);
    EXPECT_EQ(h.slot(1).lineCount, 2);
    EXPECT_EQ(h.slot(1).programCounter, 0);
    // The dim has not run, as no step follows the load.
    EXPECT_EQ(h.slot(1).intVarCount, 0);
    EXPECT_EQ(h.slot(1).lines[1], "dim k%");
    // The five-line script loaded first had "let n% = 4" here and "x" behind it; both must be gone
    // although the new script is shorter.
    EXPECT_EQ(h.slot(1).lines[2], "");
    EXPECT_EQ(h.slot(1).lines[3], "");
}

// The marker counts as a line, so "line" and its number stand at that index: a count of 61 ends
// with "line60" at index 60.
std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines = {"' Vyro_file"};
    for (int i = 1; i < count; ++i) {
        lines.push_back("line" + std::to_string(i));
    }
    return lines;
}

// Index 59 is the sixtieth line, and index 60 takes the file's last line when there are more. Of
// 70 lines, "line60" to "line68" are dropped and "line69" lands at 60, while lineCount stays 60.
TEST(Launch, KeepsSixtyLinesAndTheLastLineAfterThem) {
    const struct {
        int fileLines;
        int16_t lineCount;
        std::string line59;
        std::string line60;
    } cases[] = {
        {1, 1, "", ""},
        {59, 59, "", ""},
        {60, 60, "line59", ""},
        {61, 60, "line59", "line60"},
        {70, 60, "line59", "line69"},
    };
    for (const auto& c : cases) {
        EngineHarness h;
        ASSERT_EQ(h.load("N.BAS", numberedLines(c.fileLines)), 1);
        EXPECT_EQ(h.slot().lineCount, c.lineCount) << c.fileLines;
        EXPECT_EQ(h.slot().lines[59], c.line59) << c.fileLines;
        EXPECT_EQ(h.slot().lines[60], c.line60) << c.fileLines;
    }
}

TEST(Launch, ALastLineWithoutALineEndIsKept) {
    EngineHarness h;
    h.drive.writeFile("desk/T.BAS", "' Vyro_file\r\ndim n%\nlet n% = 2");
    h.launch("T.BAS");
    EXPECT_EQ(h.slot().lineCount, 3);
    h.step(4);
    EXPECT_EQ(h.intValue("n%"), 2);
}

TEST(Launch, OverlongLinesAreCut) {
    EngineHarness h;
    ASSERT_EQ(h.load("W.BAS", {"' Vyro_file", std::string(40000, 'x'), "end_if"}), 1);
    EXPECT_EQ(h.slot().lines[1].size(), 32767u);
    // The part cut off must not spill over into the next line.
    EXPECT_EQ(h.slot().lines[2], "end_if");
}

// A script is read up to its bound and no further, however big the file (a sparse one of a
// terabyte here, read in no time), and a message names the bound; a script within it says
// nothing.
TEST(Launch, AFileBeyondTheScriptBoundIsReadUpToItWithAMessage) {
    EngineHarness h;
    // Numbered lines, then one that ends exactly at the bound.
    std::string text = "' Vyro_file\r\n";
    // Starting at 100000 keeps each line at 10 bytes. The loop leaves 30 to 39 bytes free, so the
    // filler computed below is never negative.
    for (int i = 100000; text.size() + 40 <= ScriptSlot::kMaxFileBytes; ++i) {
        text += "' " + std::to_string(i) + "\r\n";
    }
    const std::string last =
        "' END" + std::string(ScriptSlot::kMaxFileBytes - text.size() - 7, 'x');
    text += last + "\r\n";
    ASSERT_EQ(text.size(), ScriptSlot::kMaxFileBytes);
    h.drive.writeFile("desk/FIT.BAS", text);
    h.launch("FIT.BAS");
    ASSERT_EQ(h.engine.scriptCount(), 1);
    EXPECT_EQ(h.slot().lines[60], last);
    EXPECT_TRUE(h.host.messages().empty());

    // The added line begins right at the bound. Were it read, it would be the file's last line and
    // stand at index 60 in place of the long one.
    h.drive.writeFile("desk/OVER.BAS", text + "beep\r\n");
    h.launch("OVER.BAS");
    ASSERT_EQ(h.engine.scriptCount(), 2);
    EXPECT_EQ(h.slot(2).lines[60], h.slot(1).lines[60]) << "the line beyond the bound is read";
    ASSERT_EQ(h.host.messages().size(), 1u);
    EXPECT_NE(h.host.messages()[0].find("only the first 512 KB of"), std::string::npos);

    h.drive.writeFile("desk/HOLE.BAS", "' Vyro_file\r\nbeep\r\n");
    // The file grows by zeros without being written. The ULL matters, since shifting a plain int
    // by 40 is undefined.
    std::filesystem::resize_file(h.drive.path() / "desk/HOLE.BAS", 1ULL << 40);
    h.launch("HOLE.BAS");
    ASSERT_EQ(h.engine.scriptCount(), 3);
    EXPECT_EQ(h.slot(3).lines[1], "beep");
    // The count is for the whole harness: one message from the file before and one from this.
    EXPECT_EQ(h.host.messages().size(), 2u);
}

TEST(Launch, AProgramRunGivesTheFocusToTheTopOwnedWindow) {
    EngineHarness h;
    h.values.restoreWindows(3, 0);
    h.windows.windows[1].owner = 2;
    h.windows.windows[2].owner = 4;
    // The topmost window has no owner and is passed over, so window 2 gets the focus and its
    // owner, script 4, becomes current in place of script 1.
    h.windows.windows[3].owner = 0;
    h.values.makeScriptCurrent(1);
    h.host.waitUntil(50);
    const int16_t pointerCounter = h.machine.mouse.counter();
    h.engine.launchFile("C:\\desk\\NOSUCH.EXE");
    EXPECT_EQ(h.values.focusedWindow(), 2);
    EXPECT_EQ(h.values.currentScript(), 4);
    EXPECT_GT(h.values.idleClock(), 0);
    EXPECT_EQ(h.machine.mouse.counter(), pointerCounter);  // hidden and shown again

    // With no windows set up, focus and current script both end at 0, even though script 2 was
    // current before.
    EngineHarness none;
    none.values.makeScriptCurrent(2);
    none.engine.launchFile("C:\\desk\\NOSUCH.COM");
    EXPECT_EQ(none.values.focusedWindow(), 0);
    EXPECT_EQ(none.values.currentScript(), 0);
}

}  // namespace
}  // namespace dovrin::test
