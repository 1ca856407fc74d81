// What the shell hands to its host besides time and input: programs of the desk to run,
// script faults as records, and a tmp folder emptied when the host ends the run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/headless/dumps.h"
#include "host/program_run.h"
#include "support/test_drive.h"

namespace dovrin::test {
namespace {

std::string path(const TempFolder& folder, const char* name) {
    return (folder.path() / name).string();
}

TEST(HostCalls, AProgramOfTheDeskIsHandedToTheHostAndTheDesktopComesBack) {
    TestDrive drive;
    // The contents do not matter: the headless host records the program in programsRun().
    drive.writeFile("desk/GAME.COM", "not really a program");
    drive.writeBootScript({"' Vyro_file boot", "newwin 0 10 10 Stays"});
    ShellRun run(drive);
    // Messages are still kept with the echo off; the check on the missing program reads them
    // below.
    run.host.setEchoMessages(false);
    run.startDesktop();
    // The passes let the boot script open its window before the picture is taken, so the
    // comparison covers a desktop with something on it.
    run.pass();
    run.pass();
    // A copy, not a reference: the display changes later, and this must keep the earlier picture.
    const std::vector<uint8_t> before = run.shell.machine.display.pixels();

    run.shell.scripts.launchFile("C:\\desk\\GAME.COM");
    ASSERT_EQ(run.host.programsRun().size(), 1u);
    EXPECT_EQ(run.host.programsRun()[0].dosName, "GAME.COM");
    EXPECT_EQ(run.host.programsRun()[0].hostPath, drive.root() / "desk/GAME.COM");
    // The run must show in the dump as well as in the host's own list, with both the DOS name and
    // the real path.
    const nlohmann::json state = stateJson(run.shell.snapshot(), run.host, std::nullopt);
    ASSERT_EQ(state["programsRun"].size(), 1u);
    EXPECT_EQ(state["programsRun"][0]["name"], "GAME.COM");
    EXPECT_EQ(state["programsRun"][0]["hostPath"], (drive.root() / "desk/GAME.COM").string());
    EXPECT_EQ(run.shell.machine.display.pixels(), before);
    EXPECT_EQ(run.shell.snapshot().currentScript, 1);

    // A program that is gone by the time it is run is reported, and the desktop comes back.
    run.shell.scripts.launchFile("C:\\desk\\GONE.COM");
    // The count stays at 1: a failed launch leaves a message and no record of a run.
    EXPECT_EQ(run.host.programsRun().size(), 1u);
    ASSERT_EQ(run.host.messages().size(), 1u);
    EXPECT_EQ(run.host.messages()[0], "Bad command or file name: C:\\desk\\GONE.COM");
    EXPECT_EQ(run.shell.machine.display.pixels(), before);
    EXPECT_TRUE(run.shell.machine.mouse.visible());
}

TEST(HostCalls, ScriptFaultsReachStandardErrorAndTheDumpOnceEach) {
    struct Case {
        std::vector<std::string> script;
        std::string line;  // on standard error
        int lineNumber;
        std::string name;
    };
    const std::vector<Case> cases = {
        {{"' Vyro_file boot", "dim b%", "let a% = 1", "let b% = 2"},
         "BOOT.BAS:3: variable not dimmed (a%)",
         3,
         "a%"},
        {{"' Vyro_file boot", "dim b%", "let b% = 1", "again", "goto nowhere", "goto again"},
         "BOOT.BAS:5: LABEL NOT FOUND (nowhere)",
         5,
         "nowhere"},
        {{"' Vyro_file boot", "newwin 0 0 0 One", "newwin 0 0 0 Two", "newwin 0 0 0 Three",
          "newwin 0 0 0 Four", "newwin 0 0 0 Five", "newwin 0 0 0 Six"},
         "BOOT.BAS:7: no room for another window (Six)",
         7,
         "Six"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TestDrive drive;
        drive.writeBootScript(c.script);
        TempFolder out;
        // The time limit ends the run, which the endless loop of the second script needs.
        const ProgramRun run = runProgram(out, {"--drive", drive.root().string(), "--max-time", "9",
                                                "--state", path(out, "state.json")});
        // Neither a script fault nor reaching the time limit counts as a failure of the program.
        EXPECT_EQ(run.exitStatus, 0);
        // The fault repeats in every pass or round of the loop, and is told once.
        EXPECT_EQ(run.errors, c.line + "\n");
        const nlohmann::json state = nlohmann::json::parse(out.readFile("state.json"));
        ASSERT_EQ(state["messages"].size(), 1u);
        const nlohmann::json& message = state["messages"][0];
        // Slot 1 is the boot script, which the dump lists at index 0 of its scripts.
        EXPECT_EQ(message["slot"], 1);
        EXPECT_EQ(message["file"], "BOOT.BAS");
        EXPECT_EQ(message["line"], c.lineNumber);
        EXPECT_EQ(message["statement"], c.script[static_cast<std::size_t>(c.lineNumber - 1)]);
        EXPECT_EQ(message["name"], c.name);
        EXPECT_EQ(state["scripts"][0]["file"], "BOOT.BAS");
    }
}

TEST(HostCalls, ARunStoppedFromOutsideEmptiesTmpAfterItsDumpsUnlessKept) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "--keep-tmp" : "plain");
        TestDrive drive;
        // The sleep of 100 outlasts the limit of 30, so the host stops the run while the window is
        // open and its tmp files exist.
        drive.writeBootScript({"' Vyro_file boot", "newwin 0 10 10 One", "sleep 100"});
        TempFolder out;
        std::vector<std::string> arguments = {"--drive", drive.root().string(),  "--max-time", "30",
                                              "--state", path(out, "state.json")};
        if (keep) {
            arguments.push_back("--keep-tmp");
        }
        const ProgramRun run = runProgram(out, arguments);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        const nlohmann::json state = nlohmann::json::parse(out.readFile("state.json"));
        // Two files are expected even without --keep-tmp, which proves that the dump is written
        // before tmp is emptied.
        EXPECT_EQ(state["tmpFiles"].size(), 2u);  // the window's back and front files
        EXPECT_EQ(state["scripts"][0]["line"], 3);
        // A sleeping script must let the shell wait idly; the bound on passes catches a loop that
        // spins through the 30 seconds.
        EXPECT_GT(state["idleWaits"].get<int>(), 0);
        EXPECT_LT(state["passes"].get<int>(), 1000);
        // Looked at after the program has ended, so this is what the run left on the drive.
        EXPECT_EQ(drive.tmpFiles().size(), keep ? 2u : 0u);
    }
}

}  // namespace
}  // namespace dovrin::test
