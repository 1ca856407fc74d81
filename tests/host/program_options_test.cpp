// The dovrin-headless program's manners: help and version, joined option values, paced
// typing, the boot script of a run, and the tones as a sorted list and as sound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "host/program_run.h"
#include "support/test_drive.h"

namespace dovrin::test {
namespace {

std::string path(const TempFolder& folder, const char* name) {
    return (folder.path() / name).string();
}

TEST(HeadlessOptions, HelpListsEveryOptionWithItsDefault) {
    TempFolder scratch;
    ProgramRun help = runProgram(scratch, {"--help"});
    EXPECT_EQ(help.exitStatus, 0) << help.errors;
    for (const char* option :
         {"--drive", "--events", "--boot", "--start-time", "--max-time", "--type-interval",
          "--no-mouse", "--keep-tmp", "--dump-dir", "--state", "--frame", "--png", "--pointer",
          "--tones", "--wav", "--trace", "--trace-limit", "--version"}) {
        EXPECT_NE(help.output.find(std::string("\n  ") + option + " "), std::string::npos)
            << option;
    }
    EXPECT_NE(help.output.find("(default: 3600)"), std::string::npos);

    EXPECT_EQ(runProgram(scratch, {"--pointer=yes"}).exitStatus, 2);
}

// The programs say their version and their licence in the same two lines (the window
// host's test asks dovrin too).
TEST(HeadlessOptions, TheProgramsVersionsNameTheLicence) {
    const std::vector<std::pair<std::string, std::string>> programs = {
        {"dovrin-headless", DOVRIN_HEADLESS_PROGRAM},
        {"dovrin-check", DOVRIN_CHECK_PROGRAM},
    };
    TempFolder scratch;
    for (const auto& [name, program] : programs) {
        const std::string output = scratch.path() / "version.txt";
        const int status =
            std::system(("'" + program + "' --version >'" + output + "' 2>&1").c_str());
        EXPECT_EQ(status, 0) << name;
        EXPECT_EQ(scratch.readFile("version.txt"),
                  name + " " + DOVRIN_VERSION + "\nLicense: MIT\n");
    }
}

TEST(HeadlessOptions, JoinedValuesWorkAndLateDumpsAreReported) {
    TestDrive drive;
    TempFolder out;
    out.writeFile("events.txt", "wait 5\nstate late.json\n");
    ProgramRun run =
        runProgram(out, {"--drive=" + drive.root().string(), "--max-time=2",
                         "--dump-dir=" + out.path().string(), "--events=" + path(out, "events.txt"),
                         "--state=" + path(out, "end.json")});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(out.path() / "end.json"));
    EXPECT_FALSE(std::filesystem::exists(out.path() / "late.json"));
    EXPECT_NE(run.errors.find("events.txt:2: the dump"), std::string::npos) << run.errors;
}

// Forty typed characters reach an "input" whole, though it pauses 0.4 s after every key,
// whatever the pace; forty single keys at one moment overflow the 15-key buffer, which drops
// the rest and says so.
TEST(HeadlessOptions, TypedTextWaitsForRoomInTheTypeAheadBuffer) {
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    std::string singleKeys;
    for (char c : text) {
        singleKeys += std::string("key ") + c + "\n";
    }
    struct Case {
        std::string keys;  // then Enter, which waits behind typed keys still waiting
        std::vector<std::string> options;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"type " + text + "\nkey ENTER\n", {}, true},
        {"type " + text + "\nkey ENTER\n", {"--type-interval", "0"}, true},
        {singleKeys + "wait 10\nkey ENTER\n", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.substr(0, 10) + (c.options.empty() ? "" : " at once"));
        TestDrive drive;
        drive.writeBootScript(
            {"' Vyro_file", "newwin 0 10 10 Ask", "dim n$", "input \"name\" n$", "sleep 100"});
        TempFolder out;
        out.writeFile("events.txt", "wait 12\n" + c.keys + "wait 20\n");
        std::vector<std::string> arguments = {"--drive",  drive.root().string(),
                                              "--events", path(out, "events.txt"),
                                              "--state",  path(out, "state.json")};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ProgramRun run = runProgram(out, arguments);
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        const auto state = nlohmann::json::parse(out.readFile("state.json"));
        // Enter ended the input, so the script sleeps on its next line.
        EXPECT_EQ(state["scripts"][0]["line"], 5);
        const std::string typed = state["scripts"][0]["strVars"]["n$"];
        if (c.whole) {
            EXPECT_EQ(typed, text);
            EXPECT_EQ(run.errors, "");
        } else {
            EXPECT_EQ(typed, text.substr(0, 15));
            EXPECT_NE(run.errors.find("the type-ahead buffer was full; key 112 was dropped"),
                      std::string::npos)
                << run.errors;
        }
    }
}

TEST(HeadlessOptions, BootScriptRunsForTheRunAndLeavesNothingBehind) {
    TestDrive drive;
    TempFolder out;
    out.writeFile("HELLO.BAS", "' Vyro_file\r\nnewwin 0 10 10 Hello\r\nsleep 100\r\n");
    ProgramRun run =
        runProgram(out, {"--drive", drive.root().string(), "--max-time", "10", "--boot",
                         path(out, "HELLO.BAS"), "--state", path(out, "state.json")});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const auto state = nlohmann::json::parse(out.readFile("state.json"));
    EXPECT_EQ(state["windows"][1]["title"], "Hello");
    EXPECT_FALSE(std::filesystem::exists(drive.root() / "desk" / "HELLO.BAS"));

    // A different file of the same name in desk is never written over.
    drive.writeFile("desk/HELLO.BAS", "' Vyro_file\r\nend\r\n");
    run = runProgram(out, {"--drive", drive.root().string(), "--boot", path(out, "HELLO.BAS")});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(drive.readFile("desk/HELLO.BAS"), "' Vyro_file\r\nend\r\n");
}

// A desk that is a link out of the drive gets no copy, nor does a link of the script's name.
TEST(HeadlessOptions, BootScriptIsCopiedOnlyBeneathTheDrive) {
    TestDrive drive;
    TempFolder out{"away"};
    out.writeFile("HELLO.BAS", "' Vyro_file\r\nend\r\n");
    std::filesystem::create_symlink(out.path() / "away" / "HELLO.BAS",
                                    drive.root() / "desk" / "HELLO.BAS");
    ProgramRun run = runProgram(out, {"--drive", drive.root().string(), "--max-time", "5", "--boot",
                                      path(out, "HELLO.BAS")});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.errors.find("desk holds a link named \"HELLO.BAS\""), std::string::npos)
        << run.errors;
    EXPECT_FALSE(std::filesystem::exists(out.path() / "away" / "HELLO.BAS"));

    std::filesystem::remove_all(drive.root() / "desk");
    std::filesystem::create_directory_symlink(out.path() / "away", drive.root() / "desk");
    run = runProgram(out, {"--drive", drive.root().string(), "--max-time", "5", "--boot",
                           path(out, "HELLO.BAS")});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.errors.find("desk leads out of the drive"), std::string::npos) << run.errors;
    EXPECT_TRUE(std::filesystem::is_empty(out.path() / "away"));
}

// SIGTERM and SIGINT end a run as the time limit does: the state is dumped, tmp is emptied,
// the boot copy goes, and the status tells the signal.
TEST(HeadlessOptions, SignalsEndTheRunInOrder) {
    for (const auto& [signal, status] : {std::pair{"TERM", 143}, std::pair{"INT", 130}}) {
        SCOPED_TRACE(signal);
        TestDrive drive;
        TempFolder out;
        out.writeFile("BUSY.BAS",
                      "' Vyro_file\r\nnewwin 0 10 10 Busy\r\ntop\r\nprint x\r\ngoto top\r\n");
        // Job control, so that the background run does not ignore SIGINT.
        const std::string script = "set -m; '" + std::string(DOVRIN_HEADLESS_PROGRAM) +
                                   "' --drive '" + drive.root().string() + "' --boot '" +
                                   path(out, "BUSY.BAS") + "' --max-time 100000000 --state '" +
                                   path(out, "state.json") + "' 2>/dev/null & " + "sleep 1; ls '" +
                                   (drive.root() / "tmp").string() + "' | wc -l >'" +
                                   path(out, "tmp-count") + "'; kill -" + signal +
                                   " \\$!; wait \\$!; echo \\$? >'" + path(out, "status") + "'";
        ASSERT_EQ(std::system(("timeout 60 bash -c \"" + script + "\"").c_str()), 0);
        EXPECT_EQ(std::stoi(out.readFile("status")), status);
        EXPECT_GT(std::stoi(out.readFile("tmp-count")), 0) << "the run was over before the signal";
        EXPECT_TRUE(drive.tmpFiles().empty());
        EXPECT_FALSE(std::filesystem::exists(drive.root() / "desk" / "BUSY.BAS"));
        const auto state = nlohmann::json::parse(out.readFile("state.json"));
        EXPECT_EQ(state["exitReason"], "stopped");
        EXPECT_EQ(state["windows"][1]["title"], "Busy");
    }
}

// Background music queues its notes ahead; a beep meanwhile sounds first and is listed so.
TEST(HeadlessOptions, TonesAreListedByStart) {
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file", "play.nokia 4c2 4d2 4e2 4f2", "beep", "sleep 100"});
    TempFolder out;
    ProgramRun run = runProgram(out, {"--drive", drive.root().string(), "--max-time", "12",
                                      "--tones", path(out, "tones.txt")});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    std::istringstream lines(out.readFile("tones.txt"));
    double start = 0, frequency = 0, duration = 0, previous = -1;
    int count = 0;
    bool beepSeen = false;
    while (lines >> start >> frequency >> duration) {
        EXPECT_GE(start, previous);
        previous = start;
        beepSeen |= frequency == 800;
        ++count;
    }
    EXPECT_GE(count, 5);
    EXPECT_TRUE(beepSeen);
}

int16_t sampleAt(const std::string& wav, std::size_t index) {
    const std::size_t at = 44 + 2 * index;
    return static_cast<int16_t>(static_cast<uint8_t>(wav[at]) |
                                (static_cast<uint8_t>(wav[at + 1]) << 8));
}

TEST(HeadlessOptions, WavHoldsTheBeepAsAnEightHundredHertzSquareWave) {
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file", "beep", "sleep 100"});
    TempFolder out;
    ProgramRun run = runProgram(out, {"--drive", drive.root().string(), "--max-time", "14", "--wav",
                                      path(out, "run.wav"), "--tones", path(out, "tones.txt")});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string wav = out.readFile("run.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(wav.substr(36, 4), "data");
    const std::size_t count = (wav.size() - 44) / 2;
    EXPECT_NEAR(static_cast<double>(count) / 44100, 14, 0.01);

    double start = 0;
    std::istringstream(out.readFile("tones.txt")) >> start;
    const auto first = static_cast<std::size_t>(start * 44100) + 2;
    const std::size_t length = 44100 / 4 - 4;  // the quarter second of the beep
    int crossings = 0;
    int nearFull = 0;
    for (std::size_t i = first; i < first + length; ++i) {
        const int16_t sample = sampleAt(wav, i);
        crossings += (sample >= 0) != (sampleAt(wav, i + 1) >= 0);
        nearFull += std::abs(sample) > 32767 * 30 / 100 * 8 / 10;
    }
    // Two crossings a period, 200 periods; a sine would stay near its peak far less often.
    EXPECT_NEAR(crossings, 400, 2);
    EXPECT_GT(nearFull, static_cast<int>(length) * 8 / 10);
    EXPECT_EQ(sampleAt(wav, first + length + 400), 0);  // silence once the beep has ramped down
}

}  // namespace
}  // namespace dovrin::test
