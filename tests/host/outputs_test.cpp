// Where a headless run writes, and how it ends: a timeline's dumps land only beneath the dump
// folder and never in the drive, a timeline's lines are bounded, an output no one reads holds
// a run only until it is stopped, and every stop signal, at any moment, ends a run in order.
// Each case keeps a guarded folder beside the drive and checks it is left byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "host/program_run.h"
#include "support/test_drive.h"

namespace dovrin::test {
namespace {

namespace fs = std::filesystem;

// Every entry beneath `folder` (links not followed) with its kind, size and contents.
std::string folderDigest(const fs::path& folder) {
    std::vector<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path relative = fs::relative(entry.path(), folder);
        std::string line = relative.string();
        if (entry.is_symlink()) {
            line += " -> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream contents;
            contents << in.rdbuf();
            line += " " + std::to_string(std::hash<std::string>{}(contents.str())) + " " +
                    std::to_string(contents.str().size());
        } else {
            line += " folder";
        }
        entries.push_back(line);
    }
    std::sort(entries.begin(), entries.end());
    std::string digest;
    for (const std::string& line : entries) {
        digest += line + "\n";
    }
    return digest;
}

// A work folder holding the drive (drive/), a guarded folder (outside/) with a file, and the
// dump folder (dumps/); the run's current folder is the work folder.
struct Guarded {
    Guarded() {
        fs::copy(source.root(), work.path() / "drive", fs::copy_options::recursive);
        work.writeFile("drive/desk/BOOT.BAS", "' Vyro_file\r\nnewwin 0 10 10 Kept\r\n");
        work.writeFile("outside/guarded.txt", "the user's own file\n");
        fs::create_directories(work.path() / "dumps/sub");
        outsideBefore = folderDigest(work.path() / "outside");
        driveBefore = folderDigest(work.path() / "drive" / "desk");
    }
    fs::path at(const char* name) const { return work.path() / name; }
    ProgramRun run(const std::string& timeline, std::vector<std::string> options = {}) const {
        work.writeFile("timeline.txt", timeline);
        options.insert(options.begin(),
                       {"--drive", "drive", "--events", "timeline.txt", "--max-time", "20"});
        return runProgram(scratch, options, work.path());
    }
    void expectUntouched() const {
        EXPECT_EQ(folderDigest(work.path() / "outside"), outsideBefore);
        EXPECT_EQ(folderDigest(work.path() / "drive" / "desk"), driveBefore);
    }

    TestDrive source;
    TempFolder work;
    TempFolder scratch;
    std::string outsideBefore;
    std::string driveBefore;
};

TEST(TimelineDumps, PathsOutOfTheDumpFolderOrIntoTheDriveAreRefusedWithTheirLine) {
    struct Case {
        std::string line;
        std::vector<std::string> options;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"state ~/.bashrc", {}, "is not beneath the dump folder"},
        {"png /tmp/x.png", {}, "is not beneath the dump folder"},
        {"png ../../x.png", {"--dump-dir", "dumps"}, "leads out of the dump folder"},
        {"png sub/../../outside/guarded.txt", {"--dump-dir", "dumps"}, "leads out"},
        // The current folder holds the drive: its files are not dumps.
        {"png drive/desk/BOOT.BAS", {}, "would write over the drive's own files"},
        {"png drive/GFX/WALL.BMP", {}, "would write over the drive's own files"},
        {"state drive/./Dovrin.INI", {}, "would write over the drive's own files"},
        {"state x.json", {"--dump-dir", "drive/desk"}, "would write over the drive's own files"},
        {"state BOOT.BAS", {"--dump-dir", "drive/desk"}, "would write over the drive's own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Guarded guarded;
        const ProgramRun run = guarded.run("wait 1\n# a note\n" + c.line + "\nwait 1\n", c.options);
        EXPECT_EQ(run.exitStatus, 2) << run.errors;
        EXPECT_NE(run.errors.find("timeline.txt:3: the dump"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        guarded.expectUntouched();
        EXPECT_TRUE(fs::is_empty(guarded.at("dumps/sub")));
    }
}

TEST(TimelineDumps, LandBeneathTheDumpFolderThroughNoLink) {
    Guarded guarded;
    fs::create_directory_symlink(guarded.at("outside"), guarded.at("dumps/away"));
    fs::create_symlink(guarded.at("outside/guarded.txt"), guarded.at("dumps/linked.png"));
    fs::create_directory_symlink(guarded.at("drive"), guarded.at("dumps/drive"));
    const ProgramRun run = guarded.run(
        "wait 1\npng sub/shot.png\nstate ./top.json\npng away/guarded.txt\npng linked.png\n"
        "state drive/dovrin.ini\nwait 1\n",
        {"--dump-dir", "dumps"});
    EXPECT_EQ(run.exitStatus, 4) << run.errors;
    EXPECT_TRUE(fs::is_regular_file(guarded.at("dumps/sub/shot.png")));
    EXPECT_TRUE(fs::is_regular_file(guarded.at("dumps/top.json")));
    for (int line : {4, 5, 6}) {
        EXPECT_NE(run.errors.find("timeline.txt:" + std::to_string(line) + ": the dump above"),
                  std::string::npos)
            << run.errors;
    }
    EXPECT_NE(run.errors.find("\"away\" is a link"), std::string::npos) << run.errors;
    guarded.expectUntouched();
    EXPECT_EQ(guarded.work.readFile("drive/dovrin.ini"), guarded.source.readFile("dovrin.ini"));
}

// Run in the drive folder itself, as a user recording their own drive would: the dumps land
// there, beside the shell's own files, which stay as they were.
TEST(TimelineDumps, LandInTheDriveFolderBesideItsOwnFiles) {
    Guarded guarded;
    const fs::path drive = guarded.at("drive");
    guarded.work.writeFile("drive/timeline.txt",
                           "wait 1\npng shot.png\nstate shots/state.json\nwait 1\n");
    fs::create_directory(drive / "shots");
    ProgramRun run =
        runProgram(guarded.scratch, {"--events", "timeline.txt", "--max-time", "5"}, drive);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_TRUE(fs::is_regular_file(drive / "shot.png"));
    EXPECT_TRUE(fs::is_regular_file(drive / "shots/state.json"));

    guarded.work.writeFile("drive/timeline.txt", "wait 1\npng desk/BOOT.BAS\nwait 1\n");
    run = runProgram(guarded.scratch, {"--events", "timeline.txt", "--max-time", "5"}, drive);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.errors.find("timeline.txt:2: the dump \"desk/BOOT.BAS\" would write over"),
              std::string::npos)
        << run.errors;
    guarded.expectUntouched();
    EXPECT_EQ(guarded.work.readFile("drive/dovrin.ini"), guarded.source.readFile("dovrin.ini"));
}

TEST(TimelineDumps, ALineIsAtMost64KiB) {
    Guarded guarded;
    const std::string longest = "type " + std::string(65536 - 5, 'a');
    ProgramRun run = guarded.run("wait 1\n" + longest + "\n", {"--max-time", "2"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors.substr(0, 300);
    run = guarded.run("wait 1\n" + longest + "a\nwait 1\n");
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.errors.find("timeline.txt:2: the line is longer than 65536 bytes"),
              std::string::npos)
        << run.errors.substr(0, 300);
    // Without its line end too, and far longer.
    run = guarded.run("wait 1\n" + std::string(1 << 22, '#'));
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.errors.find("timeline.txt:2: the line is longer"), std::string::npos);
}

// Many dumps of one file at one moment write it once, however many; the last one counts.
TEST(TimelineDumps, ManyDumpsOfOneFileAtOneMomentAreCheap) {
    Guarded guarded;
    std::string timeline = "wait 1\n";
    for (int i = 0; i < 200000; ++i) {
        timeline += "png shot.png\n";
    }
    timeline += "state shot.png\nwait 1\n";
    const ProgramRun run = guarded.run(timeline, {"--dump-dir", "dumps"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const auto state = nlohmann::json::parse(guarded.work.readFile("dumps/shot.png"));
    EXPECT_EQ(state["exitReason"], "running");
}

// Runs `script` under bash; its exit status, or -1 when it did not end in time.
int bashStatus(const TempFolder& scratch, const std::string& script) {
    scratch.writeFile("script.sh", script);
    const int status =
        std::system(("timeout 60 bash '" + (scratch.path() / "script.sh").string() + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* const kBusyBoot =
    "' Vyro_file\r\nnewwin 0 10 10 Busy\r\ntop\r\nprint x\r\ngoto top\r\n";

// Runs, in parallel, one headless run a case in its own work folder (each with its command
// line after the program's name), sends each its signal after its delay, and returns the exit
// statuses. The runs keep going until the signal.
std::vector<int> signalledRuns(const TempFolder& scratch, const std::vector<Guarded*>& runs,
                               const std::vector<std::string>& commandLines,
                               const std::vector<std::string>& signals,
                               const std::vector<double>& delays, const std::string& prelude = {},
                               const std::string& epilogue = {}) {
    std::string script = "set -m\n" + prelude;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::string n = std::to_string(i);
        script += "(cd '" + runs[i]->work.path().string() + "' && exec '" +
                  DOVRIN_HEADLESS_PROGRAM + "' " + commandLines[i] + " 2>errors.txt) & run" + n +
                  "=$!\n";
        // The delay counts from the moment the program holds its stop signals back (SIGTERM's
        // bit in its blocked set); a signal before then finds nothing to clean up yet.
        script += "(for t in $(seq 1000); do m=$(awk '/^SigBlk/ { print $2 }' /proc/$run" + n +
                  "/status 2>/dev/null); [ -n \"$m\" ] && (( (16#$m & 16384) != 0 )) && break; "
                  "sleep 0.005; done; sleep " +
                  std::to_string(delays[i]) + "; kill -" + signals[i] + " $run" + n + ") &\n";
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::string n = std::to_string(i);
        script +=
            "wait $run" + n + "; echo $? >'" + (scratch.path() / ("status" + n)).string() + "'\n";
    }
    script += epilogue + "wait\n";
    EXPECT_EQ(bashStatus(scratch, script), 0);
    std::vector<int> statuses;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::string text = scratch.readFile("status" + std::to_string(i));
        statuses.push_back(text.empty() ? -1 : std::stoi(text));
    }
    return statuses;
}

// An output that no one reads (a FIFO with no reader, or a reader that takes nothing) holds
// the run only until SIGTERM, which still ends it in order; a timeline's FIFO alike.
TEST(Outputs, AFifoNoOneReadsHoldsTheRunOnlyUntilItIsStopped) {
    const std::vector<std::string> options = {"--state", "--png", "--frame", "--tones",
                                              "--wav",   "--gif", "--trace", "timeline"};
    std::vector<std::unique_ptr<Guarded>> cases;
    std::vector<Guarded*> runs;
    std::vector<std::string> commandLines;
    std::string readers;
    std::string readersEnd;
    for (const std::string& option : options) {
        for (bool reader : {false, true}) {
            cases.push_back(std::make_unique<Guarded>());
            Guarded& guarded = *cases.back();
            runs.push_back(&guarded);
            guarded.work.writeFile("BUSY.BAS", kBusyBoot);
            EXPECT_EQ(::mkfifo(guarded.at("dumps/fifo").c_str(), 0600), 0);
            const bool timeline = option == "timeline";
            guarded.work.writeFile("timeline.txt",
                                   timeline ? "wait 1\nstate fifo\nwait 1e9\n" : "wait 1e9\n");
            commandLines.push_back(
                "--drive drive --dump-dir dumps --events timeline.txt --max-time 1e9 "
                "--boot BUSY.BAS --state state.json " +
                (timeline ? "" : option + " dumps/fifo --gif-interval 0.01"));
            if (reader) {
                const std::string n = std::to_string(runs.size());
                readers +=
                    "sleep 20 <'" + guarded.at("dumps/fifo").string() + "' & reader" + n + "=$!\n";
                readersEnd += "kill $reader" + n + "\n";
            }
        }
    }
    TempFolder scratch;
    const std::vector<int> statuses =
        signalledRuns(scratch, runs, commandLines, std::vector<std::string>(runs.size(), "TERM"),
                      std::vector<double>(runs.size(), 2.0), readers, readersEnd);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(options[i / 2] + (i % 2 == 1 ? ", a reader that reads nothing" : ""));
        EXPECT_EQ(statuses[i], 143) << runs[i]->work.readFile("errors.txt");
        if (options[i / 2] != "--state") {
            const auto state = nlohmann::json::parse(runs[i]->work.readFile("state.json"));
            EXPECT_EQ(state["exitReason"], "stopped");
        }
        EXPECT_TRUE(fs::is_empty(runs[i]->at("drive/tmp")));
        EXPECT_FALSE(fs::exists(runs[i]->at("drive/desk/BUSY.BAS")));
        runs[i]->expectUntouched();
    }
}

// Every stop signal, at a moment of the boot, of the run or of the animation's writing, ends
// the run as SIGTERM does: the dumps written, tmp emptied, the --boot copy gone, the animation
// closed with its trailer, the status 128 + the signal.
TEST(Outputs, EveryStopSignalAtAnyMomentEndsTheRunInOrder) {
    const std::vector<std::pair<std::string, int>> signals = {
        {"TERM", 15}, {"INT", 2},   {"HUP", 1},   {"QUIT", 3},  {"USR1", 10},
        {"USR2", 12}, {"PIPE", 13}, {"ALRM", 14}, {"XCPU", 24}, {"XFSZ", 25}};
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> moment(0.0, 2.5);
    std::vector<std::unique_ptr<Guarded>> cases;
    std::vector<Guarded*> runs;
    std::vector<std::string> commandLines;
    std::vector<std::string> names;
    std::vector<double> delays;
    for (const auto& [name, number] : signals) {
        cases.push_back(std::make_unique<Guarded>());
        Guarded& guarded = *cases.back();
        runs.push_back(&guarded);
        guarded.work.writeFile("BUSY.BAS", kBusyBoot);
        guarded.work.writeFile("timeline.txt", "wait 1\nstate during.json\nwait 1e9\n");
        commandLines.push_back(
            "--drive drive --dump-dir dumps --events timeline.txt --max-time 1e9 --boot BUSY.BAS "
            "--state state.json --gif run.gif --gif-interval 0.01 --png end.png");
        names.push_back(name);
        delays.push_back(moment(random));
    }
    TempFolder scratch;
    const std::vector<int> statuses = signalledRuns(scratch, runs, commandLines, names, delays);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("SIG" + names[i] + " after " + std::to_string(delays[i]) + " s");
        const Guarded& guarded = *runs[i];
        EXPECT_EQ(statuses[i], 128 + signals[i].second) << guarded.work.readFile("errors.txt");
        const auto state = nlohmann::json::parse(guarded.work.readFile("state.json"));
        EXPECT_EQ(state["exitReason"], "stopped");
        EXPECT_TRUE(fs::is_regular_file(guarded.at("end.png")));
        const std::string gif = guarded.work.readFile("run.gif");
        ASSERT_GT(gif.size(), 6u);
        EXPECT_EQ(gif.substr(0, 6), "GIF89a");
        EXPECT_EQ(gif.back(), ';') << "the animation has no trailer";
        EXPECT_TRUE(fs::is_empty(guarded.at("drive/tmp")));
        EXPECT_FALSE(fs::exists(guarded.at("drive/desk/BUSY.BAS")));
        guarded.expectUntouched();
    }
}

TEST(Outputs, AReaderThatGoesAwayEndsTheRunAsSigpipe) {
    Guarded guarded;
    guarded.work.writeFile("BUSY.BAS", kBusyBoot);
    TempFolder scratch;
    const int status = bashStatus(
        scratch, "cd '" + guarded.work.path().string() + "' && '" + DOVRIN_HEADLESS_PROGRAM +
                     "' --drive drive --boot BUSY.BAS --max-time 1e9 --state state.json "
                     "--trace /dev/stdout 2>errors.txt | head -2 >/dev/null\n"
                     "exit ${PIPESTATUS[0]}\n");
    EXPECT_EQ(status, 141) << guarded.work.readFile("errors.txt");
    EXPECT_TRUE(fs::is_empty(guarded.at("drive/tmp")));
    EXPECT_FALSE(fs::exists(guarded.at("drive/desk/BUSY.BAS")));
    const auto state = nlohmann::json::parse(guarded.work.readFile("state.json"));
    EXPECT_EQ(state["exitReason"], "stopped");
    guarded.expectUntouched();
}

}  // namespace
}  // namespace dovrin::test
