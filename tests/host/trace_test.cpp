// The trace of dovrin-headless: each statement that runs as time, slot, FILE:LINE and its
// text, the script messages among them with their names and lines, and the limit.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/program_run.h"
#include "support/test_drive.h"

namespace dovrin::test {
namespace {

// Runs the headless program on small boot scripts with --trace and compares the file it writes
// with the statements expected, in order. readTrace splits the file into time, slot and remaining
// text, one entry per line, so the closing line of a cut trace counts as an entry too. The scripts
// loop on purpose, which lets a low --trace-limit be reached before --max-time ends the run.
struct TraceLine {
    double seconds = 0;
    std::string slot;
    std::string rest;  // FILE:LINE and the statement, or the message
};

std::vector<TraceLine> readTrace(const std::string& text) {
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        TraceLine entry;
        std::istringstream fields(line);
        fields >> entry.seconds >> entry.slot;
        // Skips the blanks before the text but keeps those inside it. A line that does not start
        // with a number, such as the closing one, fails at the first read and leaves a time of 0
        // and empty texts.
        std::getline(fields >> std::ws, entry.rest);
        lines.push_back(entry);
    }
    return lines;
}

TEST(Trace, ListsEachStatementAndTheScriptMessagesInTheOrderTheyHappen) {
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file traced", "dim n%", "again", "let n% inc 1", "if n% < 2",
                           "goto again", "end_if", "let x% = 1"});
    TempFolder out;
    const std::string trace = (out.path() / "trace.txt").string();
    ProgramRun run = runProgram(out, {"--drive", drive.root().string(), "--max-time", "8.2",
                                      "--trace", trace, "--trace-limit", "1000"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<TraceLine> lines = readTrace(out.readFile("trace.txt"));
    const std::vector<std::string> kExpected = {
        "BOOT.BAS:1 ' Vyro_file traced",
        "BOOT.BAS:2 dim n%",
        "BOOT.BAS:3 again",
        "BOOT.BAS:4 let n% inc 1",
        "BOOT.BAS:5 if n% < 2",
        "BOOT.BAS:6 goto again",
        "BOOT.BAS:3 again",
        "BOOT.BAS:4 let n% inc 1",
        "BOOT.BAS:5 if n% < 2",
        "BOOT.BAS:8 let x% = 1",
        "BOOT.BAS:8: variable not dimmed (x%)",
        "BOOT.BAS:8 let x% = 1",
    };
    ASSERT_GE(lines.size(), kExpected.size());
    for (std::size_t i = 0; i < kExpected.size(); ++i) {
        EXPECT_EQ(lines[i].rest, kExpected[i]) << "trace line " << i + 1;
        EXPECT_EQ(lines[i].slot, "1");
        // Neighbouring statements may carry the same time, so the times only must not go back.
        if (i > 0) {
            EXPECT_GE(lines[i].seconds, lines[i - 1].seconds);
        }
    }
    // The message is reported once while the statement stays and runs again.
    ASSERT_EQ(lines.size(), 1001u);
    // The last entry is left out because it is the closing line. The script message counts towards
    // the limit: 1000 lines with it, plus the closing one, make 1001.
    for (std::size_t i = kExpected.size(); i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rest, "BOOT.BAS:8 let x% = 1");
    }
}

TEST(Trace, StopsAtItsLimitAndSaysSo) {
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file", "again", "goto again"});
    TempFolder out;
    const std::string trace = (out.path() / "trace.txt").string();
    ProgramRun run = runProgram(out, {"--drive", drive.root().string(), "--max-time", "12",
                                      "--trace", trace, "--trace-limit", "4"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<TraceLine> lines = readTrace(out.readFile("trace.txt"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2].rest, "BOOT.BAS:3 goto again");
    EXPECT_EQ(lines[3].rest, "BOOT.BAS:2 again");
    // Takes the text from the last "trace" to the end of the file, so nothing may follow the
    // closing line.
    EXPECT_EQ(out.readFile("trace.txt").substr(out.readFile("trace.txt").rfind("trace")),
              "trace cut after 4 lines\n");

    for (const char* bad : {"-1", "many", ""}) {
        EXPECT_EQ(runProgram(out, {"--drive", drive.root().string(), "--trace", trace,
                                   "--trace-limit", bad})
                      .exitStatus,
                  2)
            << bad;
    }
    // The folders on the way to the trace file do not exist, and the program ends with status 2,
    // as for a bad limit, rather than running untraced.
    EXPECT_EQ(runProgram(out, {"--drive", drive.root().string(), "--trace",
                               (out.path() / "no/such/folder/trace.txt").string()})
                  .exitStatus,
              2);
}

}  // namespace
}  // namespace dovrin::test
