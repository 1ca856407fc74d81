// The script checker: one small script per diagnostic, each expected at its exact line and
// column and alone; scripts that do what they say pass clean; and dovrin-check as a program,
// with its exit statuses and options, over the sample drive's scripts too.
#include "script/script_checker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "script/script_slot.h"
#include "support/case_names.h"
#include "support/temp_folder.h"

namespace dovrin {
namespace {

using test::TempFolder;

struct Case {
    const char* name;
    std::vector<std::string> lines;  // the file's lines; the marker line is added in front
    int line;                        // the diagnostic's file line and column
    int column;
    Severity severity;
    const char* says;  // a part of its message
};

std::string describe(const std::vector<Diagnostic>& diagnostics) {
    std::string text;
    for (const Diagnostic& diagnostic : diagnostics) {
        text += diagnosticText("T.BAS", diagnostic) + "\n";
    }
    return text;
}

constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

const Case kCases[] = {
    {"KeywordInCapitals", {"PRINT \"hi\""}, 2, 1, E, "did you mean print?"},
    {"KeywordInMixedCase", {"  Let"}, 2, 3, E, "did you mean let?"},
    {"MisspeltKeyword", {"beep", "prnt \"hi\""}, 3, 1, E, "did you mean print?"},
    {"UnknownWordWithoutNeighbour", {"x = 5"}, 2, 1, E, "unknown statement word \"x\""},
    {"MisspeltKeywordAlone", {"sleeep"}, 2, 1, E, "did you mean sleep?"},
    {"GotoToNoLabel", {"goto nowhere"}, 2, 6, E, "\"nowhere\""},
    {"GotoToAnIndentedLabel", {"goto top", " top"}, 2, 6, E, "with blanks around it"},
    {"GotoWithoutLabel", {"beep", "goto"}, 3, 1, E, "without a label"},
    {"UndeclaredString", {"print a$"}, 2, 7, E, "never declared"},
    {"UndeclaredIntegerRead", {"circle n% 10 10 14 0"}, 2, 8, E, "here it reads 0"},
    {"DimOnlyOnOneWay",
     {"dim a%", "if a% = 1", "dim b%", "end_if", "circle b% 10 10 14 0"},
     6,
     8,
     E,
     "no dim of it can have run"},
    {"DimSkippedByGoto",
     {"goto on", "dim c$", "on", "print c$"},
     5,
     7,
     E,
     "no dim of it can have run"},
    {"IfWithoutEndIf", {"dim n%", "if n% = 1", "beep"}, 3, 1, E, "without its end_if"},
    {"LineAfterAnEmptyLine", {"beep", "", "beep"}, 4, 1, E, "empty line 3"},
    {"LinePastTheLoadedOnes", std::vector<std::string>(62, "beep"), 61, 1, E,
     "lines 61 to 62 are never loaded"},
    {"TabIndentedLine", {"\tbeep"}, 2, 1, W, "tab"},
    {"ForLoop", {"for"}, 2, 1, W, "does nothing"},
    {"Gosub", {"  gosub"}, 2, 3, W, "no subroutines"},
    {"Else", {"else"}, 2, 1, W, "no else"},
    {"DoubleEquals", {"dim n%", "if n% == 99", "end_if"}, 3, 7, W, "did you mean =?"},
    {"StringGreaterThan", {"dim s$", "if s$ > \"a\"", "end_if"}, 3, 7, W, "only = is"},
    {"MultiplicationInLet", {"dim n%", "let n% = n% * 2"}, 3, 13, W, "one + or -"},
    {"SecondOperationInLet", {"dim n%", "let n% = 1 + 2 + 3"}, 3, 16, W, "one + or -"},
    {"LabelTwice", {"top", "beep", "top", "goto top"}, 4, 1, W, "also line 2"},
    {"NumberOutside16Bits", {"dim n%", "let n% = 40000"}, 3, 10, W, "read as 32767"},
    {"HexadecimalOutside16Bits", {"circle 10 10 &H10000 14 0"}, 2, 14, W, "read as 32767"},
    {"TitleWithBlanks", {"newwin 0 10 10 My Window"}, 2, 19, W, "only \"My\" is kept"},
    {"SixteenthVariable",
     {"dim a%", "dim b%", "dim c%", "dim d%", "dim e%", "dim f%", "dim g%", "dim h%", "dim i%",
      "dim j%", "dim k%", "dim l%", "dim m%", "dim n%", "dim o%", "dim p%"},
     17,
     5,
     W,
     "more than 15 integer variables"},
    {"DimWithTrailingBlank", {"dim a% "}, 2, 7, W, "declares nothing"},
    {"EndIfWrittenApart",
     {"dim n%", "if n% = 1", "end_if", "end if"},
     5,
     5,
     W,
     "did you mean end_if?"},
    // An undeclared let target stops the script there; it does not read 0.
    {"UndeclaredLetTarget", {"let n% = 1"}, 2, 5, E, "\"variable not dimmed\" in every pass"},
    // Too few arguments: what the statement reads in their place.
    {"CircleWithTwoArguments",
     {"circle 10 10"},
     2,
     1,
     W,
     "the missing r, colour and fill are read from the line's last token, \"10\""},
    {"SoundWithoutTicks", {"sound 440"}, 2, 1, W, "the missing ticks is read"},
    {"NewwinWithoutTitle", {"newwin 0 10 10"}, 2, 1, W, "the missing title is read"},
    {"SleepAlone",
     {"sleep"},
     2,
     1,
     W,
     "the missing seconds is read from the line's last token, \"sleep\""},
    {"IfWithoutComparison", {"dim n%", "if n%", "end_if"}, 3, 1, W, "the missing = and b are"},
    {"LineAfterEnd", {"end", "beep"}, 3, 1, W, "never runs: the script ends at line 2"},
    // Lines that run without a message and do otherwise than they look, each with what the
    // shell does instead.
    {"IncByAVariable",
     {"dim n%", "dim d%", "let n% inc d%"},
     4,
     12,
     W,
     "inc reads a plain number, not a variable: \"d%\" is read as 0, so n% stays"},
    {"DecByAVariable", {"dim n%", "dim d%", "let n% dec d%"}, 4, 12, W, "so n% stays"},
    {"RndOfAVariable",
     {"dim n%", "dim d%", "let n% = rnd d%"},
     4,
     14,
     W,
     "rnd reads a plain number, not a variable: \"d%\" is read as 0, so n% becomes 0"},
    {"ChrOfAVariable",
     {"dim s$", "dim d%", "let s$ = chr$ d%"},
     4,
     15,
     W,
     "so s$ becomes character 0"},
    {"SleepForAVariable", {"dim t%", "sleep t%"}, 3, 7, W, "so the line does not wait"},
    {"NewwinAtAVariable", {"dim x%", "newwin 0 x% 10 T"}, 3, 10, W, "\"x%\" is read as 0"},
    {"DimOfTwoNames", {"dim a%, b%"}, 2, 9, W, "a dim declares one variable, \"a%\""},
    {"PsetInATextWindow",
     {"newwin 0 10 10 T", "pset 5 5 15"},
     3,
     1,
     W,
     "is of kind 0: the line draws nothing"},
    {"PsetInAPanel", {"newwin 1 10 10 T", "pset 5 5 15"}, 3, 1, W, "the line draws nothing"},
    {"PlacedPrintInATextWindow",
     {"newwin 0 10 10 T", "print 10 20 \"hi\" 14"},
     3,
     7,
     W,
     "it prints \"hi\" at the text cursor"},
    {"KindThree", {"newwin 3 10 10 T"}, 2, 8, W, "kind 3 is none of 0, 1 and 2"},
    {"KindBelowZero", {"newwin -1 10 10 T"}, 2, 8, W, "kind -1 is none of 0, 1 and 2"},
    {"MusicThePlayerDrops", {"play XYZ Q9"}, 2, 6, W, "stops at \"X\" of \"XYZ\""},
    {"MusicAfterGoodNotes", {"play C D O9 E"}, 2, 10, W, "stops at \"O\" of \"O9\""},
    {"MusicOfAVariable", {"play ab$"}, 2, 8, W, "stops at \"$\""},
    {"RingToneThePlayerDrops",
     {"play.nokia 4c2 zz 4d2"},
     2,
     16,
     W,
     "the ring tone's \"zz\" becomes \"zz\" for the music player, which stops at \"z\""},
    {"LineModeNeitherBoxNorFilled", {"line 1 2 3 4 5 q"}, 2, 16, W, "draws a plain line"},
    {"SleepBelowZero", {"sleep -1"}, 2, 7, W, "goes on at once"},
    {"PrintWithAnOpenQuote",
     {"print \"hello there"},
     2,
     7,
     W,
     "shows its word \"\"hello\" in place of the text"},
    {"LetWithAnOpenQuote", {"dim s$", "let s$ = \"abc"}, 3, 10, W, "s$ becomes the empty text"},
    {"IfTextWithABlank",
     {"dim s$", "if s$ = \"a b\"", "end_if"},
     3,
     9,
     W,
     "s$ is compared with \"\""},
    {"IfTextWithoutQuotes",
     {"dim s$", "if s$ = abc", "end_if"},
     3,
     9,
     W,
     "s$ is compared with \"b\""},
    {"LetTextWithoutQuotes",
     {"dim s$", "let s$ = hello"},
     3,
     10,
     W,
     "\"hello\" is no text in quotes: s$ becomes the empty text"},
    {"StringsJoined", {"dim s$", "let s$ = \"a\" + \"b\""}, 3, 14, W, "so s$ becomes \"a\""},
};

// Each row is one case that the checker once reported wrongly, or passed over in silence.
struct WhyCase {
    const char* name;
    std::vector<std::string> lines;  // the whole file
    std::vector<std::string> says;   // a part of each diagnostic's message, in order
};

const WhyCase kWhyCases[] = {
    // A label named like a loop word is a label when a goto jumps to it.
    {"LabelNamedLoop", {"' Vyro_file", "loop", "beep", "goto loop"}, {}},
    {"LabelNamedWhile", {"' Vyro_file", "while", "beep", "goto while"}, {}},
    // A let to an integer before any dim of it stops the script there for ever.
    {"UndeclaredLetTargetBeforeItsDim",
     {"' Vyro_file", "let n% = 1", "dim n%"},
     {"no dim of it can have run", "never runs: the script stays on line 2"}},
    // The undeclared let target stops the script there, as the shell says.
    {"UndeclaredLetTarget", {"' Vyro_file", "let n% inc 1"}, {"\"variable not dimmed\""}},
    // After "end if" the checker goes on: the script ends there, and the lines after it still
    // have their faults reported.
    {"LinesAfterEndIf",
     {"' Vyro_file", "dim n%", "if n% = 0", "end if", "Beep", "end_if"},
     {"did you mean end_if?", "never runs: the script ends at line 4", "did you mean beep?"}},
    // Three faults, each behind a line that stops the script: all three in one check, the
    // later ones with the lines that must be mended before they run.
    {"ThreeFaultsInOneCheck",
     {"' Vyro_file", "newwin 2 10 10 W", "dim n%", "if n% = 0", "end if", "let m% = 1", "dim d%",
      "let n% inc d%", "end_if"},
     {"did you mean end_if?", "never runs: the script ends at line 5",
      "\"variable not dimmed\" in every pass (this line runs only once line 5 is mended)",
      "never runs: the script stays on line 6",
      "\"d%\" is read as 0, so n% stays (this line runs only once lines 5 and 6 are mended)"}},
    // An empty line mended: the line after it is checked as if it ran.
    {"FaultAfterAnEmptyLine",
     {"' Vyro_file", "beep", "", "sound 440"},
     {"never runs: the script stops for good at the empty line 3",
      "the missing ticks is read from the line's last token, \"440\" (this line runs only "
      "once line 3 is mended)"}},
    // Missing arguments, for every statement that has required ones.
    {"TooFewArguments",
     {"' Vyro_file", "newwin 2", "circle 10 10", "pset 5", "line 1 2 3", "wait", "screen", "input",
      "inkey$", "sound", "sleep", "end"},
     {"newwin takes kind x y title", "circle takes x y r colour fill", "pset takes x y colour",
      "line takes x1 y1 x2 y2 colour [mode]", "wait takes port bit", "screen takes mode",
      "input takes prompt v$", "inkey$ takes v$", "sound takes hz ticks", "sleep takes seconds"}},
    // A text that is no script gets the one error that the shell loads nothing.
    {"NoScriptAtAll",
     {"This is the read-me.", "", "It has paragraphs", "", "and more."},
     {"not the marker"}},
};

TEST(Checker, MendedCases) {
    for (const WhyCase& c : kWhyCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Diagnostic> diagnostics = checkScript(c.lines);
        ASSERT_EQ(diagnostics.size(), c.says.size()) << describe(diagnostics);
        for (std::size_t n = 0; n < c.says.size(); ++n) {
            EXPECT_NE(diagnostics[n].message.find(c.says[n]), std::string::npos)
                << describe(diagnostics);
        }
    }
}

class CheckerCase : public ::testing::TestWithParam<Case> {};

TEST_P(CheckerCase, ReportsItAloneAtItsLineAndColumn) {
    const Case& c = GetParam();
    std::vector<std::string> lines{"' Vyro_file test"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    const std::vector<Diagnostic> diagnostics = checkScript(lines);
    ASSERT_EQ(diagnostics.size(), 1u) << describe(diagnostics);
    EXPECT_EQ(diagnostics[0].line, c.line) << describe(diagnostics);
    EXPECT_EQ(diagnostics[0].column, c.column) << describe(diagnostics);
    EXPECT_EQ(diagnostics[0].severity, c.severity) << describe(diagnostics);
    EXPECT_NE(diagnostics[0].message.find(c.says), std::string::npos) << describe(diagnostics);
}

INSTANTIATE_TEST_SUITE_P(Diagnostics, CheckerCase, ::testing::ValuesIn(kCases), test::ByName{});

TEST(Checker, FirstLineWithoutTheMarkerIsAnError) {
    struct Marker {
        std::vector<std::string> lines;
        int column;
        const char* says;
    };
    const Marker kMarkers[] = {
        {{"'Vyro_file", "beep"}, 1, "did you mean ' Vyro_file?"},
        {{"' vyro_file", "beep"}, 3, "did you mean"},
        {{"beep"}, 1, "not the marker"},
        {{}, 1, "the file is empty"},
    };
    for (const Marker& m : kMarkers) {
        const std::vector<Diagnostic> diagnostics = checkScript(m.lines);
        ASSERT_FALSE(diagnostics.empty());
        EXPECT_EQ(diagnostics[0].line, 1);
        EXPECT_EQ(diagnostics[0].column, m.column) << describe(diagnostics);
        EXPECT_EQ(diagnostics[0].severity, Severity::Error);
        EXPECT_NE(diagnostics[0].message.find(m.says), std::string::npos) << describe(diagnostics);
    }
}

TEST(Checker, ScriptsThatDoWhatTheySayPassClean) {
    const std::vector<std::vector<std::string>> kScripts = {
        // The counter loop, with a jump back over its own block.
        {"' Vyro_file counter", "dim n%", "let n% = 3", "again", "beep", "let n% dec 1",
         "if n% > 0", "goto again", "end_if"},
        // A declaration reached on every way, an empty line jumped over, nested blocks.
        {"rem Vyro_file", "dim a%", "dim s$", "goto past", "", "past", "if a% = 0", "if s$ = \"\"",
         "let s$ = \"a, b\"", "end_if", "end_if", "print s$", "print \"x$ y%\"",
         "input \"Name\" s$", "let a% = len s$", "line 0 0 10 10 14 bf", "end"},
        // Lines after the script's end and a label reached only by a jump.
        {"' Vyro_file", "newwin 1 10 10 Title", "goto last", "beep", "last", "sleep 0.5",
         "play.nokia 4c2 8#d2", "play ab", "end"},
        // A block that ends the script, and the line after it that a failing if reaches.
        {"' Vyro_file quit on q", "dim k$", "newwin 0 10 10 Keys", "inkey$ k$", "if k$ = \"q\"",
         "end", "end_if", "print \"still here\""},
        // Windows of two kinds, either of which may be focused; modes, music and texts as
        // the shell takes them.
        {"' Vyro_file", "dim k%", "dim m$", "newwin 0 1 1 T", "if k% = 1", "newwin 2 1 1 C",
         "end_if", "pset 1 1 1", "print 10 10 \"a\" 1", "line 1 1 5 5 2 Bf", "line 1 1 5 5 2 m$",
         "play.nokia 4c2 8#d2 4- 4.g1", "play T120 L8 C D E; F G", "sleep 0",
         "let m$ = \"x y\" ' a text with a blank", "if m$ = \"x\"", "end_if", "let m$ = chr$ 65",
         "end"},
        // Statements whose arguments are all optional, several of them in one bracket.
        {"' Vyro_file", "print", "print \"hi\"", "beep", "end"},
    };
    for (const std::vector<std::string>& script : kScripts) {
        const std::vector<Diagnostic> diagnostics = checkScript(script);
        EXPECT_TRUE(diagnostics.empty()) << script[0] << "\n" << describe(diagnostics);
    }
}

TEST(Checker, FileLinesAreReadAsTheShellReadsThem) {
    EXPECT_EQ(scriptFileLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(scriptFileLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(scriptFileLines("a\r\n\x1a"
                              "b\r\n"),
              (std::vector<std::string>{"a"}));
    EXPECT_TRUE(scriptFileLines("").empty());
    // The file's last line takes the place of line 61, so a diagnostic there names it.
    std::vector<std::string> lines(70, "beep");
    lines[0] = "' Vyro_file";
    lines[69] = "goto nowhere";
    const std::vector<Diagnostic> diagnostics = checkScript(lines);
    ASSERT_EQ(diagnostics.size(), 2u) << describe(diagnostics);
    EXPECT_EQ(diagnostics[1].line, 70);
    EXPECT_EQ(diagnostics[1].column, 6);
}

TEST(Checker, QuotesLongAndControlWordsShortAndPrintable) {
    const std::vector<Diagnostic> diagnostics =
        checkScript({"' Vyro_file", std::string(5000, 'x') + " 1", "\x1b[2J 1"});
    ASSERT_EQ(diagnostics.size(), 2u) << describe(diagnostics);
    EXPECT_NE(diagnostics[0].message.find("\"" + std::string(40, 'x') + "...\""),
              std::string::npos);
    EXPECT_LT(diagnostics[0].message.size(), 200u);
    EXPECT_NE(diagnostics[1].message.find("\"?[2J\""), std::string::npos) << describe(diagnostics);
}

TEST(Checker, ChecksAFullScriptQuickly) {
    std::vector<std::string> lines{"' Vyro_file"};
    for (int i = 0; i < 15; ++i) {
        lines.push_back("dim v" + std::to_string(i) + "%");
    }
    while (lines.size() < 60) {
        lines.push_back("top" + std::to_string(lines.size()));
        lines.push_back("if v1% < 10");
        lines.push_back("goto top" + std::to_string(lines.size() - 2));
        lines.push_back("end_if");
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Diagnostic> diagnostics = checkScript(lines);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(diagnostics.empty()) << describe(diagnostics);
    // A generous bound, even under the sanitizers: the check takes well under a millisecond.
    EXPECT_LT(std::chrono::duration<double>(elapsed).count(), 0.5);
}

// dovrin-check run as a user runs it; its standard output is returned in `output`.
int runCheck(const TempFolder& scratch, const std::vector<std::string>& arguments,
             std::string& output) {
    std::string command = std::string("'") + DOVRIN_CHECK_PROGRAM + "'";
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    command += " >'" + (scratch.path() / "out.txt").string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    output = scratch.readFile("out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CheckProgram, ExitStatusesAndOptions) {
    TempFolder scratch;
    scratch.writeFile("GOOD.BAS", test::crlfLines({"' Vyro_file", "beep"}));
    scratch.writeFile("WARN.BAS", test::crlfLines({"' Vyro_file", "for"}));
    scratch.writeFile("BAD.BAS", test::crlfLines({"' Vyro_file", "Beep"}));
    const std::string good = (scratch.path() / "GOOD.BAS").string();
    const std::string warn = (scratch.path() / "WARN.BAS").string();
    const std::string bad = (scratch.path() / "BAD.BAS").string();
    std::string output;

    EXPECT_EQ(runCheck(scratch, {good}, output), 0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(runCheck(scratch, {good, warn}, output), 0);
    EXPECT_EQ(output, warn +
                          ":2:1: warning: \"for\" does nothing in this language: loops are "
                          "written with a label, if and goto\n");
    EXPECT_EQ(runCheck(scratch, {"--quiet", warn}, output), 0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(runCheck(scratch, {"--werror", warn}, output), 1);
    EXPECT_EQ(runCheck(scratch, {"--quiet", good, bad}, output), 1);
    EXPECT_EQ(output.rfind(bad + ":2:1: error: ", 0), 0u) << output;
    EXPECT_EQ(runCheck(scratch, {(scratch.path() / "MISSING.BAS").string()}, output), 1);
    EXPECT_NE(output.find("cannot read"), std::string::npos);
    EXPECT_EQ(runCheck(scratch, {}, output), 2);
    EXPECT_EQ(runCheck(scratch, {"--fast", good}, output), 2);
    // A folder is no script, and is said to be one.
    EXPECT_EQ(runCheck(scratch, {scratch.path().string()}, output), 1);
    EXPECT_EQ(output,
              scratch.path().string() + ":1:1: error: this is a folder, not a script file\n");
}

// What is no plain file is refused at once (a FIFO never holds the check up), and a file is
// read only as far as the shell reads it: a line beyond the bound is not checked.
TEST(CheckProgram, RefusesWhatIsNoFileAndReadsOnlyTheScriptBound) {
    TempFolder scratch;
    const std::filesystem::path fifo = scratch.path() / "PIPE.BAS";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string output;
    EXPECT_EQ(runCheck(scratch, {fifo.string(), scratch.path().string(), "/dev/null"}, output), 1);
    EXPECT_NE(output.find("PIPE.BAS:1:1: error: this is a FIFO, not a script file"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("error: this is a folder, not a script file"), std::string::npos)
        << output;
    EXPECT_NE(output.find("/dev/null:1:1: error: this is a device, not a script file"),
              std::string::npos);

    std::string text = "' Vyro_file\r\n";
    text.resize(ScriptSlot::kMaxFileBytes - 2, '\'');
    text += "\r\nBeep\r\n";
    scratch.writeFile("BIG.BAS", text);
    const std::string big = (scratch.path() / "BIG.BAS").string();
    EXPECT_EQ(runCheck(scratch, {big}, output), 0) << output;
    EXPECT_EQ(output, big +
                          ":1:1: warning: only the first 512 KB are read, by the shell as here; "
                          "the rest of the file is ignored\n");
    EXPECT_EQ(runCheck(scratch, {"--werror", big}, output), 1);
}

// The script fixtures pass clean, but for those that show a fault on purpose, which get just
// the diagnostics of it.
TEST(Checker, TheScriptFixturesShowOnlyTheirFaults) {
    const std::map<std::string, std::vector<std::string>> kFaults = {
        {"CIRCLE_SHORT_LINES.BAS", {"the missing colour and fill"}},
        {"END.BAS", {"never runs: the script ends at line 5"}},
        {"LINE_MODES.BAS", {"\"fb\" does nothing here"}},
        {"MISSING_LABEL.BAS", {"LABEL NOT FOUND"}},
        {"NEWWIN_TITLE.BAS", {"\"x%\" is read as 0", "only \"My\" is kept"}},
        {"PSET_KIND0.BAS", {"the line draws nothing"}},
        {"UNDIMMED.BAS", {"variable not dimmed", "never runs"}},
    };
    int fixtures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(DOVRIN_SOURCE_DIR) / "tests/scripts")) {
        if (entry.path().extension() != ".BAS") {
            continue;
        }
        ++fixtures;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const std::vector<Diagnostic> diagnostics = checkScript(scriptFileLines(text));
        const auto found = kFaults.find(name);
        const std::vector<std::string> says =
            found == kFaults.end() ? std::vector<std::string>{} : found->second;
        ASSERT_EQ(diagnostics.size(), says.size()) << describe(diagnostics);
        for (std::size_t n = 0; n < says.size(); ++n) {
            EXPECT_NE(diagnostics[n].message.find(says[n]), std::string::npos)
                << describe(diagnostics);
        }
    }
    EXPECT_GT(fixtures, static_cast<int>(kFaults.size()));
}

TEST(CheckProgram, TheSampleDriveScriptsPassClean) {
    TempFolder scratch;
    const std::filesystem::path desk =
        std::filesystem::path(DOVRIN_SOURCE_DIR) / "examples/drive/desk";
    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(desk)) {
        if (entry.path().extension() != ".BAS") {
            continue;
        }
        ++scripts;
        std::string output;
        EXPECT_EQ(runCheck(scratch, {"--werror", entry.path().string()}, output), 0) << output;
        EXPECT_EQ(output, "");
    }
    EXPECT_GT(scripts, 0);
}

}  // namespace
}  // namespace dovrin
