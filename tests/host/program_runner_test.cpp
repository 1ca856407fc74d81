// Programs of the desk run for real by dovrin-headless --run-programs: a DOS program in
// DOSBox with its status read back, a program of this machine only when allowed, runners
// found outside the drive, and the desktop back as it was with the focus where it belongs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/program_run.h"
#include "support/dos_programs.h"
#include "support/test_drive.h"

namespace dovrin::test {
namespace {

namespace fs = std::filesystem;

constexpr int kIconX = 40;  // inside the second icon of the desk, at (30, 60)
constexpr int kIconY = 70;

// A drive whose boot script keeps a window open away from the icons, and a timeline that
// gives the desktop the focus, clicks the second icon and dumps before and after.
struct ProgramDrive {
    ProgramDrive() {
        drive.writeBootScript({"' Vyro_file boot", "newwin 0 300 200 Stays"});
        drive.writeFile("timeline.txt",
                        "wait 12\nclick left 600 20\nwait 2\nframe before.pgm\nstate before.json"
                        "\nclick left " +
                            std::to_string(kIconX) + " " + std::to_string(kIconY) +
                            "\nwait 10\nframe after.pgm\nstate after.json\n");
    }
    std::string file(const char* name) const { return (out.path() / name).string(); }
    ProgramRun run(std::vector<std::string> options, const std::string& environment = {}) {
        options.insert(options.begin(), {"--drive", drive.root().string(), "--events",
                                         (drive.root() / "timeline.txt").string(), "--dump-dir",
                                         out.path().string()});
        return runProgram(out, options, {}, environment);
    }
    nlohmann::json state(const char* name) const {
        return nlohmann::json::parse(out.readFile(name));
    }

    TestDrive drive;
    TempFolder out;
};

void makeExecutable(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_all);
}

TEST(RunPrograms, ADosProgramRunsInDosBoxWhileTheVirtualClockStandsStill) {
    DOVRIN_REQUIRE_DOSBOX_OR_SKIP();
    ProgramDrive recorded;
    recorded.drive.writeFile("desk/X.COM", statusThreeProgram());
    ASSERT_EQ(recorded.run({}).exitStatus, 0);
    EXPECT_FALSE(recorded.drive.exists("OUT.TXT"));
    EXPECT_FALSE(recorded.drive.exists("desk/OUT.TXT"));

    ProgramDrive ran;
    ran.drive.writeFile("desk/X.COM", statusThreeProgram());
    // DOSBox's settings and files live in a temporary folder of the run: the user's home
    // gets nothing, and the temporary folder is gone afterwards.
    ran.out.makeFolder("home");
    ran.out.makeFolder("temporary");
    const ProgramRun run = ran.run({"--run-programs"}, "HOME='" + ran.file("home") + "' TMPDIR='" +
                                                           ran.file("temporary") + "'");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    // The program runs from the drive's root, as a command line typed at C:\ would: the file
    // it writes by a plain name lands beside dovrin.ini, and the desk gains no icon.
    EXPECT_EQ(ran.drive.readFile("OUT.TXT"), "ok");
    EXPECT_FALSE(ran.drive.exists("desk/OUT.TXT"));
    EXPECT_NE(run.errors.find("dovrin: X.COM ended with status 3\n"), std::string::npos)
        << run.errors;

    const nlohmann::json after = ran.state("after.json");
    ASSERT_EQ(after["programsRun"].size(), 1u);
    const nlohmann::json& program = after["programsRun"][0];
    EXPECT_EQ(program["name"], "X.COM");
    EXPECT_EQ(program["hostPath"], (ran.drive.root() / "desk/X.COM").string());
    EXPECT_EQ(program["ran"], true);
    EXPECT_EQ(program["exitStatus"], 3);
    EXPECT_GT(program["seconds"].get<double>(), 0);
    // The desktop had the focus; after the run the script's window has it again.
    EXPECT_EQ(ran.state("before.json")["currentScript"], 0);
    EXPECT_EQ(after["listing"], ran.state("before.json")["listing"]);
    EXPECT_EQ(after["currentScript"], 1);
    EXPECT_EQ(after["focusedWindow"], 1);
    // The screen comes back as it was, and the run costs no virtual time: the same as a run
    // that only records the program.
    EXPECT_EQ(ran.out.readFile("after.pgm"), ran.out.readFile("before.pgm"));
    const nlohmann::json recordedAfter = recorded.state("after.json");
    EXPECT_EQ(after["time"], recordedAfter["time"]);
    EXPECT_EQ(after["passes"], recordedAfter["passes"]);
    EXPECT_EQ(recordedAfter["programsRun"][0].count("exitStatus"), 0u);
    EXPECT_TRUE(ran.drive.tmpFiles().empty());
    EXPECT_TRUE(fs::is_empty(ran.file("home")));
    EXPECT_TRUE(fs::is_empty(ran.file("temporary")));
}

TEST(RunPrograms, TheSampleProgramRunsFromTheSampleDrive) {
    DOVRIN_REQUIRE_DOSBOX_OR_SKIP();
    TempFolder work;
    const fs::path drive = work.path() / "drive";
    fs::copy(DOVRIN_SAMPLE_DRIVE, drive, fs::copy_options::recursive);
    // Its icon is the last of the desk's nine, the second in the second column of seven.
    work.writeFile("timeline.txt",
                   "wait 12\nclick left 600 20\nwait 2\nclick left 160 70\nwait 30\n");
    const ProgramRun run = runProgram(
        work, {"--drive", drive.string(), "--events", (work.path() / "timeline.txt").string(),
               "--run-programs", "--state", (work.path() / "state.json").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const nlohmann::json state = nlohmann::json::parse(work.readFile("state.json"));
    ASSERT_EQ(state["programsRun"].size(), 1u) << run.errors;
    EXPECT_EQ(state["programsRun"][0]["name"], "WELCOME.COM");
    EXPECT_EQ(state["programsRun"][0]["exitStatus"], 0);
    EXPECT_EQ(run.errors.find("WELCOME.COM"), std::string::npos) << run.errors;
}

TEST(RunPrograms, AProgramOfThisMachineRunsOnlyWhenAllowed) {
    for (const bool allowed : {false, true}) {
        ProgramDrive drive;
        drive.drive.writeFile("desk/X.COM", "#!/bin/sh\necho ran > HOST.TXT\n");
        makeExecutable(drive.drive.root() / "desk/X.COM");
        std::vector<std::string> options = {"--run-programs", "--runner", "none"};
        if (allowed) {
            options.push_back("--allow-host-programs");
        }
        const ProgramRun run = drive.run(options);
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(drive.drive.exists("HOST.TXT"), allowed);
        const std::string refusal =
            "dovrin: X.COM is a program of this machine, not of the PC: "
            "not run (--allow-host-programs runs such files with your "
            "rights)\n";
        EXPECT_EQ(run.errors.find(refusal) != std::string::npos, !allowed) << run.errors;
        const nlohmann::json after = drive.state("after.json");
        EXPECT_EQ(after["programsRun"][0]["ran"], allowed);
        EXPECT_EQ(after["currentScript"], 1);
        EXPECT_EQ(drive.out.readFile("after.pgm"), drive.out.readFile("before.pgm"));
    }
}

TEST(RunPrograms, AProgramThatNeverEndsIsEndedAfterTheRunsTimeLimit) {
    TestDrive drive;
    drive.writeFile("desk/X.COM", "#!/bin/sh\nexec sleep 600\n");
    makeExecutable(drive.root() / "desk/X.COM");
    drive.writeFile("timeline.txt", "wait 12\nclick left 40 10\nwait 100\n");
    const ProgramRun run = runProgram(
        drive, {"--drive", drive.root().string(), "--events",
                (drive.root() / "timeline.txt").string(), "--max-time", "13", "--run-programs",
                "--allow-host-programs", "--state", (drive.root() / "state.json").string()});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.errors.find("dovrin: X.COM was ended after 13 s (the run's --max-time)"),
              std::string::npos)
        << run.errors;
    const nlohmann::json state = nlohmann::json::parse(drive.readFile("state.json"));
    EXPECT_LT(state["programsRun"][0]["seconds"].get<double>(), 20);
}

TEST(RunPrograms, WithoutARunnerTheProgramIsRefusedWithAMessage) {
    struct Case {
        std::vector<std::string> options;
        std::string environment;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--run-programs"},
         "PATH=/nowhere",
         "dovrin: cannot run X.COM: DOSBox is not installed (no dosbox on the PATH); --runner "
         "PROGRAM chooses another PC emulator\n"},
        {{"--run-programs", "--runner", "none"}, "", "dovrin: X.COM is not run (--runner none)\n"},
    };
    for (const Case& c : cases) {
        ProgramDrive drive;
        drive.drive.writeFile("desk/X.COM", statusThreeProgram());
        const ProgramRun run = drive.run(c.options, c.environment);
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_FALSE(drive.drive.exists("OUT.TXT"));
        EXPECT_FALSE(drive.drive.exists("desk/OUT.TXT"));
        const nlohmann::json after = drive.state("after.json");
        EXPECT_EQ(after["programsRun"][0]["ran"], false);
        EXPECT_EQ(after["programsRun"][0]["exitStatus"], nullptr);
        EXPECT_EQ(after["currentScript"], 1);
    }
}

// The runner is found against the user's folder and PATH before the run starts, never in the
// drive, and gets the program's absolute path however the drive was named.
TEST(RunPrograms, TheRunnerIsFoundOutsideTheDriveAndGetsAnAbsolutePath) {
    TempFolder user;
    const fs::path drive = user.path() / "drv";
    fs::copy(TestDrive().root(), drive, fs::copy_options::recursive);
    user.writeFile("drv/desk/GAME.COM", "MZ not for this machine");
    user.writeFile("timeline.txt", "wait 12\nclick left 40 10\nwait 2\n");
    const std::string marker = (user.path() / "ran.txt").string();
    user.writeFile("run.sh", "#!/bin/sh\necho \"user $# $1 $PWD\" >> '" + marker + "'\n");
    user.writeFile("drv/run.sh", "#!/bin/sh\necho drive >> '" + marker + "'\n");
    makeExecutable(user.path() / "run.sh");
    makeExecutable(drive / "run.sh");
    const std::string timeline = (user.path() / "timeline.txt").string();

    const ProgramRun relative = runProgram(
        user, {"--drive", "drv", "--events", timeline, "--run-programs", "--runner", "./run.sh"},
        user.path());
    EXPECT_EQ(relative.exitStatus, 0) << relative.errors;
    const std::string canonicalDrive = fs::canonical(drive).string();
    EXPECT_EQ(user.readFile("ran.txt"),
              "user 1 " + (drive / "desk/GAME.COM").string() + " " + canonicalDrive + "\n");

    struct Refused {
        std::vector<std::string> runner;
        fs::path folder;
        std::string environment;
        std::string message;
    };
    const std::vector<Refused> cases = {
        // An empty PATH entry would mean the folder the search runs in: the drive.
        {{"--runner", "run.sh"}, drive, "PATH=:/usr/bin:/bin", "is not found on the PATH"},
        {{"--runner", "drv/run.sh"}, user.path(), "", "lies inside the drive folder"},
        {{"--runner", "./missing.sh"}, user.path(), "", "is not a program that can be run"},
    };
    for (const Refused& c : cases) {
        std::vector<std::string> options = {"--drive", drive.string(), "--events", timeline,
                                            "--run-programs"};
        options.insert(options.end(), c.runner.begin(), c.runner.end());
        const ProgramRun run = runProgram(user, options, c.folder, c.environment);
        EXPECT_EQ(run.exitStatus, 2) << c.runner[1];
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
    EXPECT_EQ(user.readFile("ran.txt").find("drive"), std::string::npos);
}

// A runner of the user's starts in the drive's root, so one that mounts its current folder as
// C: in DOSBox runs the program as the shell's own DOSBox run does: the file the program writes
// by a plain name lands beside dovrin.ini, and the desk gains no icon.
TEST(RunPrograms, TheUsersRunnerStartsInTheDrivesRoot) {
    DOVRIN_REQUIRE_DOSBOX_OR_SKIP();
    ProgramDrive drive;
    fs::copy_file(fs::path(DOVRIN_TEST_PROGRAMS) / "ACT.COM", drive.drive.root() / "desk/X.COM");
    drive.drive.writeFile("ACT.DAT", std::string("WOUT.TXT") + '\0' + "ok" + '\0');
    drive.out.makeFolder("home");
    drive.out.writeFile("run.sh", R"(#!/bin/sh
program=$(realpath --relative-to=. "$1" | tr / '\\')
HOME=$(dirname "$0")/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    exec dosbox -c 'mount c .' -c c: -c "$program" -c exit >/dev/null 2>&1
)");
    makeExecutable(drive.out.path() / "run.sh");
    const ProgramRun run = drive.run({"--run-programs", "--runner", drive.file("run.sh")});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(drive.drive.readFile("OUT.TXT"), "ok") << run.errors;
    EXPECT_FALSE(drive.drive.exists("desk/OUT.TXT"));
    const nlohmann::json after = drive.state("after.json");
    EXPECT_EQ(after["programsRun"][0]["exitStatus"], 0);
    EXPECT_EQ(after["listing"], drive.state("before.json")["listing"]);
}

// A signal while a program of the desk runs ends the program, then the run, as it ends a run
// elsewhere: at once, with the signal's status and tmp emptied, not when the program would
// have ended or the run's time was up.
TEST(RunPrograms, ASignalWhileAProgramRunsEndsTheProgramAndTheRun) {
    TempFolder user;
    const fs::path drive = user.path() / "drv";
    fs::copy(TestDrive().root(), drive, fs::copy_options::recursive);
    user.writeFile("drv/desk/GAME.COM", "MZ not for this machine");
    user.writeFile("timeline.txt", "wait 12\nclick left 40 10\nwait 1000\n");
    const std::string started = (user.path() / "started").string();
    // The program outlives the test's wait unless it is ended; without the signal the run
    // would end it after its 60 s.
    user.writeFile("run.sh", "#!/bin/sh\necho $$ >'" + started + "'\nexec sleep 600\n");
    makeExecutable(user.path() / "run.sh");
    const std::string script =
        "cd '" + user.path().string() + "' || exit 90\n'" + std::string(DOVRIN_HEADLESS_PROGRAM) +
        "' --drive drv --events timeline.txt --run-programs --runner ./run.sh --max-time 60 "
        "2>/dev/null & for i in $(seq 300); do [ -s '" +
        started +
        "' ] && break; sleep 0.1; done; sleep 0.5; date +%s.%N >before; kill -TERM $!; wait $!; "
        "echo $? >status; date +%s.%N >after; kill -0 $(cat '" +
        started + "') 2>/dev/null && echo alive >program; exit 0\n";
    user.writeFile("session.sh", script);
    ASSERT_EQ(
        std::system(("timeout 120 bash '" + (user.path() / "session.sh").string() + "'").c_str()),
        0);
    ASSERT_TRUE(fs::exists(started)) << "the program did not start";
    EXPECT_EQ(std::stoi(user.readFile("status")), 143);
    EXPECT_LT(std::stod(user.readFile("after")) - std::stod(user.readFile("before")), 20)
        << "the run went on after the signal";
    EXPECT_FALSE(fs::exists(user.path() / "program")) << "the program outlived the run";
    EXPECT_TRUE(fs::is_empty(drive / "tmp"));
}

}  // namespace
}  // namespace dovrin::test
