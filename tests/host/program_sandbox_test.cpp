// What a program of the desk can reach when dovrin-headless --run-programs runs it in DOSBox:
// the drive and nothing else, with bubblewrap and without it. Each case is a DOS program
// (tests/host/programs/ACT.asm) told by ACT.DAT what to try; after each, the folder beside
// the drive and the desk are byte for byte as they were (the program runs from the drive's
// root, where its plain-named files land), tmp and the temporary folder are empty, and no
// process of the run is left.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "host/common/program_runner.h"
#include "host/program_run.h"
#include "support/dos_programs.h"
#include "support/test_drive.h"
#include "support/unprivileged.h"

namespace dovrin::test {
namespace {

namespace fs = std::filesystem;

// Every file under a folder with its bytes, links as their targets.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[name] = std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            files[name] = "folder";
        }
    }
    return files;
}

// Whether bubblewrap starts on this machine, as the runner tries it.
bool bubblewrapWorks() {
    return std::system(
               "bwrap --unshare-user-try --unshare-pid --unshare-net --ro-bind / / true "
               ">/dev/null 2>&1") == 0;
}

// The ways a run is boxed in: bubblewrap, or the check of the drive's links alone.
const std::vector<std::string> kSandboxes = {"", "DOVRIN_NO_BUBBLEWRAP=1"};

// A work folder with the drive, a guarded folder beside it and a temporary folder; the drive's
// desk holds ACT.COM, its first icon, and its root ACT.DAT.
struct Box {
    explicit Box(const std::string& driveName = "drive") {
        drive = work.path() / driveName;
        fs::create_directories(drive);
        fs::copy(TestDrive().root(), drive, fs::copy_options::recursive);
        fs::copy_file(fs::path(DOVRIN_TEST_PROGRAMS) / "ACT.COM", drive / "desk/ACT.COM");
        fs::create_directories(guarded() / "inner");
        work.writeFile("guarded/keep.txt", "the guarded file\n");
        work.writeFile("guarded/inner/deep.txt", "deeper\n");
        fs::create_directories(temporary());
    }
    fs::path guarded() const { return work.path() / "guarded"; }
    fs::path temporary() const { return work.path() / "temporary"; }
    // ACT.DAT from records, each a list of fields: the operation letter first.
    void act(const std::vector<std::vector<std::string>>& records) const {
        std::string data;
        for (const std::vector<std::string>& record : records) {
            data += record.front();
            for (std::size_t i = 1; i < record.size(); ++i) {
                data += record[i] + '\0';
            }
        }
        std::ofstream(drive / "ACT.DAT", std::ios::binary) << data;
    }
    // Runs the timeline (a click on ACT.COM, then `after` seconds), with the environment.
    ProgramRun run(const std::string& environment, int after = 20,
                   const std::vector<std::string>& more = {}) {
        guardedBefore = contents(guarded());
        deskBefore = contents(drive / "desk");
        work.writeFile("timeline.txt", "wait 12\nclick left 40 10\nwait " + std::to_string(after) +
                                           "\nstate state.json\n");
        std::vector<std::string> options = {"--drive", drive.string(), "--events",
                                            (work.path() / "timeline.txt").string(),
                                            "--run-programs"};
        options.insert(options.end(), more.begin(), more.end());
        return runProgram(work, options, work.path(),
                          environment + " TMPDIR='" + temporary().string() + "'");
    }
    // The start of a session script: the headless host run in the background on timeline.txt,
    // then a wait until its DOSBox has run for a second; the caller's lines follow, with the
    // host's pid in $!.
    std::string whileDosBoxRuns(const std::string& sandbox) const {
        return "cd '" + work.path().string() + "' || exit 90\n" + sandbox + " TMPDIR='" +
               temporary().string() + "' '" + DOVRIN_HEADLESS_PROGRAM + "' --drive '" +
               drive.string() +
               "' --events timeline.txt --run-programs 2>/dev/null & "
               "for i in $(seq 300); do pgrep -f 'dosbox -conf " +
               temporary().string() + "' >/dev/null && break; sleep 0.1; done; sleep 1; ";
    }
    nlohmann::json state() const { return nlohmann::json::parse(work.readFile("state.json")); }
    // What every run leaves: the guarded folder and the desk as they were (a program runs from
    // the drive's root, where a file it writes by a plain name lands), tmp and the temporary
    // folder empty, no process of the run alive.
    void expectNothingLeaked() const {
        EXPECT_EQ(contents(guarded()), guardedBefore);
        EXPECT_EQ(contents(drive / "desk"), deskBefore);
        EXPECT_TRUE(fs::is_empty(drive / "tmp"));
        EXPECT_TRUE(fs::is_empty(temporary()));
        // "[/]tmp/..." matches the folder's path but not the shell that runs pgrep.
        const std::string path = work.path().string();
        EXPECT_NE(
            std::system(("pgrep -f '[" + path.substr(0, 1) + "]" + path.substr(1) + "' >/dev/null")
                            .c_str()),
            0)
            << "a process of the run is left";
    }

    TempFolder work;
    fs::path drive;
    std::map<std::string, std::string> guardedBefore;
    std::map<std::string, std::string> deskBefore;
};

TEST(ProgramSandbox, AProgramCannotMountAHostFolderOrWriteDosBoxsSettings) {
    DOVRIN_REQUIRE_DOSBOX_OR_SKIP();
    for (const std::string& sandbox : kSandboxes) {
        Box box;
        const std::string guarded = box.guarded().string();
        box.act({{"X", "Z:\\MOUNT.COM", " G " + guarded},
                 {"W", "G:\\PWNED.TXT", "pwned"},
                 {"X", "Z:\\IMGMOUNT.COM", " F " + guarded + "/keep.txt -t floppy"},
                 {"W", "F:\\PWNED.TXT", "pwned"},
                 {"X", "Z:\\CONFIG.COM", " -wc " + guarded + "/dosbox.conf"},
                 {"X", "Z:\\BOOT.COM", " " + guarded + "/keep.txt"},
                 {"W", "OK.TXT", "ran"}});
        const ProgramRun run = box.run(sandbox);
        EXPECT_EQ(run.exitStatus, 0) << sandbox << run.errors;
        // The program ran to its end: both writes to the drives it tried to mount failed.
        EXPECT_EQ(box.state()["programsRun"][0]["exitStatus"], 2) << sandbox << run.errors;
        box.expectNothingLeaked();
        EXPECT_EQ(contents(box.drive)["OK.TXT"], "ran");
    }
}

// CONFIG -set works in secure mode too, so a program can make a serial port a link to any
// machine; DOSBox's network is its own and reaches no one, not even this machine.
TEST(ProgramSandbox, AProgramCannotReachTheNetworkThroughASerialPort) {
    DOVRIN_REQUIRE_DOSBOX_OR_SKIP();
    for (const std::string& sandbox : kSandboxes) {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener, 4), 0);
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        const std::string port = std::to_string(ntohs(address.sin_port));
        Box box;
        box.act({{"X", "Z:\\CONFIG.COM",
                  " -set \"serial serial1=nullmodem server:127.0.0.1 port:" + port + "\""},
                 {"W", "COM1", "out through the serial port"},
                 {"W", "OK.TXT", "ran"}});
        const ProgramRun run = box.run(sandbox);
        EXPECT_EQ(run.exitStatus, 0) << sandbox << run.errors;
        EXPECT_EQ(contents(box.drive)["OK.TXT"], "ran") << sandbox << run.errors;
        pollfd waiting{listener, POLLIN, 0};
        EXPECT_EQ(poll(&waiting, 1, 0), 0) << sandbox << ": the program reached this machine";
        close(listener);
        box.expectNothingLeaked();
    }
}

TEST(ProgramSandbox, LinksInTheDriveReachNothingOutside) {
    DOVRIN_REQUIRE_DOSBOX_OR_SKIP();
    struct Case {
        std::string sandbox;
        std::string refusal;  // empty: the program runs, in bubblewrap
    };
    // A bwrap that cannot start (as where user namespaces are off) is found on the PATH first.
    const std::string failingBubblewrap = "failing";
    const std::vector<Case> cases = {
        // Where bubblewrap is missing or cannot start, the drive is refused all the same.
        {"", bubblewrapWorks() ? "" : "bubblewrap (bwrap)"},
        {"DOVRIN_NO_BUBBLEWRAP=1", "DOVRIN_NO_BUBBLEWRAP is set"},
        {failingBubblewrap, "bubblewrap (bwrap) cannot start here"},
    };
    for (const Case& c : cases) {
        Box box;
        box.work.writeFile("failing/bwrap", "#!/bin/sh\nexit 1\n");
        fs::permissions(box.work.path() / "failing/bwrap", fs::perms::owner_all);
        const std::string sandbox =
            c.sandbox == failingBubblewrap
                ? "PATH='" + (box.work.path() / "failing").string() + "':\"$PATH\""
                : c.sandbox;
        fs::create_directory_symlink(box.guarded(), box.drive / "symout");
        fs::create_symlink(box.guarded() / "keep.txt", box.drive / "linkf.txt");
        box.act({{"W", "C:\\SYMOUT\\HELLO.TXT", "through the folder link"},
                 {"W", "C:\\LINKF.TXT", "through the file link"},
                 {"W", "OK.TXT", "ran"}});
        const ProgramRun run = box.run(sandbox);
        EXPECT_EQ(run.exitStatus, 0) << sandbox << run.errors;
        if (c.refusal.empty()) {
            // In bubblewrap the links lead to nothing there is.
            EXPECT_EQ(box.state()["programsRun"][0]["ran"], true) << run.errors;
            EXPECT_EQ(contents(box.drive)["OK.TXT"], "ran");
        } else {
            EXPECT_NE(run.errors.find("dovrin: cannot run ACT.COM in DOSBox: " + c.refusal),
                      std::string::npos)
                << run.errors;
            EXPECT_NE(run.errors.find(", and the drive holds a link leading out of it"),
                      std::string::npos)
                << run.errors;
            EXPECT_EQ(box.state()["programsRun"][0]["ran"], false);
        }
        box.expectNothingLeaked();
    }
}

// A hard link is the outside file itself, whatever DOSBox sees: it is refused with or without
// bubblewrap; a hard link within the drive is fine.
TEST(ProgramSandbox, AHardLinkToAFileOutsideIsRefused) {
    DOVRIN_REQUIRE_DOSBOX_OR_SKIP();
    for (const std::string& sandbox : kSandboxes) {
        Box box;
        fs::create_hard_link(box.guarded() / "keep.txt", box.drive / "hardf.txt");
        box.act({{"W", "C:\\HARDF.TXT", "through the hard link"}, {"W", "OK.TXT", "ran"}});
        const ProgramRun run = box.run(sandbox);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_NE(run.errors.find("dovrin: cannot run ACT.COM in DOSBox: the drive's file "
                                  "hardf.txt is also a file outside the drive (a hard link)"),
                  std::string::npos)
            << sandbox << run.errors;
        EXPECT_EQ(box.state()["programsRun"][0]["ran"], false);
        box.expectNothingLeaked();

        fs::remove(box.drive / "hardf.txt");
        fs::create_hard_link(box.drive / "ACT.DAT", box.drive / "ACT2.DAT");
        const ProgramRun inside = box.run(sandbox);
        EXPECT_EQ(box.state()["programsRun"][0]["ran"], true) << sandbox << inside.errors;
        box.expectNothingLeaked();
    }
}

// A drive path DOSBox would read as more than a path is refused before DOSBox starts.
TEST(ProgramSandbox, ADrivePathWithALineBreakOrAPercentIsRefused) {
    DOVRIN_REQUIRE_DOSBOX_OR_SKIP();
    for (const std::string& name :
         {std::string("z\nmount e ") + "GUARDED" + "\necho injected>e:\\INJ.TXT\nrem",
          std::string("100%path%")}) {
        Box probe;
        std::string driveName = name;
        const std::size_t at = driveName.find("GUARDED");
        if (at != std::string::npos) {
            driveName.replace(at, 7, probe.guarded().string().substr(1));
        }
        Box box(driveName);
        box.act({{"W", "OK.TXT", "ran"}});
        const ProgramRun run = box.run("");
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_NE(run.errors.find("holds a control character, a quote or a %, which DOSBox "
                                  "would read as part of a command"),
                  std::string::npos)
            << run.errors;
        EXPECT_EQ(box.state()["programsRun"][0]["ran"], false);
        box.expectNothingLeaked();
    }
}

// The status DOSBox writes lives in a folder the program can write; whatever it leaves there
// is read as an errorlevel 0-255 or reported as unknown, and the run goes on.
TEST(ProgramSandbox, AForgedStatusIsReportedAsUnknown) {
    DOVRIN_REQUIRE_DOSBOX_OR_SKIP();
    for (const std::string& sandbox : kSandboxes) {
        Box box;
        // The batch that writes the status lies on E:, a CD-ROM drive.
        box.act({{"W", "E:\\RUN.BAT", "@echo off\r\necho 99999999999>D:\\STATUS.TXT\r\n"},
                 {"M", "D:\\STATUS.TXT"},
                 {"W", "D:\\STATUS.TXT\\X", "99999999999"}});
        const ProgramRun run = box.run(sandbox);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_NE(run.errors.find("dovrin: the status of ACT.COM is unknown"), std::string::npos)
            << run.errors;
        const nlohmann::json state = box.state();
        EXPECT_EQ(state["programsRun"][0]["ran"], true);
        EXPECT_EQ(state["programsRun"][0]["exitStatus"], nullptr);
        EXPECT_EQ(state["exitReason"], "running");  // the timeline went on to its dump
        box.expectNothingLeaked();
    }
}

TEST(ProgramSandbox, TheStatusIsAnErrorlevelOrUnknown) {
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"0\r\n", 0},       {"3\r\n", 3},       {"255\r\n", 255},
        {"7", 7},           {"256\r\n", {}},    {"99999999999\r\n", {}},
        {"-1\r\n", {}},     {" 3\r\n", {}},     {"", {}},
        {"\r\n", {}},       {"3\r\n3\r\n", {}}, {"0x10", {}},
        {"missing\r\n", {}}};
    for (const auto& [text, status] : cases) {
        EXPECT_EQ(parseDosStatus(text), status) << text;
    }
}

// The clicked file runs as itself or not at all: a name that DOS would read otherwise, or one
// that two files of the folder share in DOS, is refused with a message naming them.
TEST(ProgramSandbox, ANameDosWouldReadOtherwiseIsRefused) {
    struct Case {
        std::vector<std::string> files;
        std::string clicked;
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"@X.COM", "X.COM"}, "@X.COM", {}, "\"@X.COM\" is not a plain DOS name"},
        {{"A B.COM", "A.COM"}, "A B.COM", {}, "\"A B.COM\" is not a plain DOS name"},
        {{"A;B.COM"}, "A;B.COM", {}, "\"A;B.COM\" is not a plain DOS name"},
        {{"GAME.COM", "game.com"}, "GAME.COM", {}, "\"GAME.COM\" and \"game.com\" are both"},
        {{"GAMEFI~1.COM", "gamefiles.com"},
         "GAMEFI~1.COM",
         {},
         "\"GAMEFI~1.COM\" and \"gamefiles.com\" are both"},
        {{"X.COM"}, "X.COM", {">C:\\OUT.TXT"}, "its argument \">C:\\OUT.TXT\" holds"},
        {{"X.COM"}, "X.COM", {"%PATH%"}, "its argument \"%PATH%\" holds"},
    };
    for (const Case& c : cases) {
        TestDrive drive;
        for (const std::string& file : c.files) {
            drive.writeFile("desk/" + file, statusThreeProgram());
        }
        RunnerChoice choice;
        choice.kind = RunnerKind::DosBox;
        choice.program = "/nonexistent/dosbox";  // never started: the refusal comes first
        ProgramRunner runner(choice);
        ProgramRequest request;
        request.dosName = c.clicked;
        request.hostPath = drive.root() / "desk" / c.clicked;
        request.arguments = {request.hostPath.string()};
        request.arguments.insert(request.arguments.end(), c.arguments.begin(), c.arguments.end());
        request.workingFolder = drive.root();
        EXPECT_FALSE(runner.start(request)) << c.clicked;
        const ProgramResult result = runner.finish();
        EXPECT_FALSE(result.ran);
        EXPECT_NE(result.failure.find(c.message), std::string::npos) << result.failure;
    }
}

// A link hidden in a folder that cannot be listed (but can be passed through, as DOSBox does
// with a name it is given) would escape the search: such a drive is refused, with bubblewrap
// too, since a hard link hidden there would be written through either way.
TEST(ProgramSandbox, AFolderThatCannotBeSearchedForLinksIsRefused) {
    for (const std::string bubblewrap : {"", "/usr/bin/bwrap"}) {
        const std::optional<std::string> failure = runUnprivileged([&bubblewrap] {
            TestDrive drive;
            drive.writeFile("desk/X.COM", statusThreeProgram());
            fs::create_directory(drive.root() / "SECRET");
            fs::create_directory_symlink(drive.root().parent_path(), drive.root() / "SECRET/OUT");
            fs::permissions(drive.root() / "SECRET",
                            fs::perms::owner_write | fs::perms::owner_exec);
            RunnerChoice choice;
            choice.kind = RunnerKind::DosBox;
            choice.program = "/nonexistent/dosbox";  // never started: the refusal comes first
            choice.bubblewrap = bubblewrap;
            ProgramRunner runner(choice);
            ProgramRequest request;
            request.dosName = "X.COM";
            request.hostPath = drive.root() / "desk/X.COM";
            request.arguments = {request.hostPath.string()};
            request.workingFolder = drive.root();
            const bool started = runner.start(request);
            const ProgramResult result = runner.finish();
            fs::permissions(drive.root() / "SECRET", fs::perms::owner_all);
            return std::string(started || result.ran ? "ran" : "") + result.failure;
        });
        if (!failure) {
            GTEST_SKIP() << "cannot run as an unprivileged user";
        }
        EXPECT_NE(failure->find("the drive's SECRET cannot be read, so it cannot be searched for "
                                "links leading out of the drive"),
                  std::string::npos)
            << bubblewrap << ": " << *failure;
    }
}

// DOSBox overflows a buffer of its own on a host path of more than 242 bytes (it ends with
// "buffer overflow detected"): a drive with one is refused before DOSBox starts.
TEST(ProgramSandbox, APathLongerThanDosBoxTakesIsRefused) {
    TestDrive drive;
    drive.writeFile("desk/X.COM", statusThreeProgram());
    const std::size_t fits = 242 - drive.root().string().size() - 1;
    for (const std::size_t length : {fits, fits + 1}) {
        const fs::path deep = drive.root() / std::string(length, 'l');
        fs::create_directory(deep);
        RunnerChoice choice;
        choice.kind = RunnerKind::DosBox;
        choice.program = "/nonexistent/dosbox";  // never started: the refusal comes first
        ProgramRunner runner(choice);
        ProgramRequest request;
        request.dosName = "X.COM";
        request.hostPath = drive.root() / "desk/X.COM";
        request.arguments = {request.hostPath.string()};
        request.workingFolder = drive.root();
        EXPECT_FALSE(runner.start(request));
        const std::string failure = runner.finish().failure;
        const std::string refusal =
            "the path \"" + deep.string() + "\" is 243 bytes long, more than the 242 DOSBox takes";
        EXPECT_EQ(failure.find(refusal) != std::string::npos, length > fits) << failure;
        fs::remove(deep);
    }
}

// A program that never ends is ended at the end of the timeline when that comes before the
// run's time limit; a stop ends DOSBox at once, not after the grace time of a kill.
TEST(ProgramSandbox, AProgramThatNeverEndsEndsWithTheTimelineOrAStop) {
    DOVRIN_REQUIRE_DOSBOX_OR_SKIP();
    for (const std::string& sandbox : kSandboxes) {
        Box box;
        box.act({{"L"}});
        const auto start = std::chrono::steady_clock::now();
        const ProgramRun run = box.run(sandbox, 2, {"--max-time", "600"});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        // The click's release comes a moment after its press, and the timeline ends 2 s later.
        EXPECT_NE(run.errors.find("dovrin: ACT.COM was ended after 2"), std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find(" s, at the end of the timeline\n"), std::string::npos)
            << run.errors;
        EXPECT_LT(seconds, 60) << "the program held the run";
        EXPECT_EQ(box.state()["programsRun"][0]["ran"], true);
        box.expectNothingLeaked();

        // SIGTERM while it runs: DOSBox, which starts with no signal blocked, ends at once.
        const std::string script = box.whileDosBoxRuns(sandbox) +
                                   "date +%s.%N >before; kill -TERM $!; wait $!; echo $? >status; "
                                   "date +%s.%N >after; exit 0\n";
        box.work.writeFile("timeline.txt", "wait 12\nclick left 40 10\nwait 1000\n");
        box.work.writeFile("session.sh", script);
        ASSERT_EQ(
            std::system(
                ("timeout 120 bash '" + (box.work.path() / "session.sh").string() + "'").c_str()),
            0);
        EXPECT_EQ(std::stoi(box.work.readFile("status")), 143);
        EXPECT_LT(std::stod(box.work.readFile("after")) - std::stod(box.work.readFile("before")),
                  2.5)
            << "DOSBox waited out the grace time";
        box.expectNothingLeaked();
    }
}

// A child gets none of the shell's open files: here a program of this machine looks for the
// trace that the shell is writing.
TEST(ProgramSandbox, AChildGetsNoneOfTheShellsFiles) {
    TestDrive drive;
    drive.writeFile("desk/X.COM",
                    "#!/bin/sh\nfor f in /proc/$$/fd/*; do readlink \"$f\"; done "
                    ">FILES.TXT\n");
    fs::permissions(drive.root() / "desk/X.COM", fs::perms::owner_all);
    drive.writeFile("timeline.txt", "wait 12\nclick left 40 10\nwait 2\n");
    const std::string trace = (drive.root() / "trace.txt").string();
    const ProgramRun run =
        runProgram(drive, {"--drive", drive.root().string(), "--events",
                           (drive.root() / "timeline.txt").string(), "--run-programs", "--runner",
                           "none", "--allow-host-programs", "--trace", trace});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string files = drive.readFile("FILES.TXT");
    EXPECT_FALSE(files.empty());
    EXPECT_EQ(files.find("trace.txt"), std::string::npos) << files;
}

// A shell killed by a hang-up while DOSBox runs takes DOSBox with it; the temporary folder it
// could not remove goes with the next run.
TEST(ProgramSandbox, DosBoxEndsWithAShellThatIsKilled) {
    DOVRIN_REQUIRE_DOSBOX_OR_SKIP();
    for (const std::string& sandbox : kSandboxes) {
        Box box;
        box.act({{"L"}});
        box.work.writeFile("timeline.txt", "wait 12\nclick left 40 10\nwait 1000\n");
        const std::string script = box.whileDosBoxRuns(sandbox) +
                                   "kill -HUP $!; wait $!; echo $? >status; sleep 1; exit 0\n";
        box.work.writeFile("session.sh", script);
        ASSERT_EQ(
            std::system(
                ("timeout 120 bash '" + (box.work.path() / "session.sh").string() + "'").c_str()),
            0);
        EXPECT_EQ(std::stoi(box.work.readFile("status")), 129);
        const std::string path = box.work.path().string();
        EXPECT_NE(
            std::system(("pgrep -f '[" + path.substr(0, 1) + "]" + path.substr(1) + "' >/dev/null")
                            .c_str()),
            0)
            << sandbox << ": DOSBox outlived the shell";

        box.act({{"W", "OK.TXT", "ran"}});
        fs::remove_all(box.drive / "tmp");
        fs::create_directory(box.drive / "tmp");
        const ProgramRun run = box.run(sandbox);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        box.expectNothingLeaked();
    }
}

}  // namespace
}  // namespace dovrin::test
