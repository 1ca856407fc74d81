// The window host on SDL's off-screen video driver: input reaches a busy shell, a wait ends
// at the first input, and closing the window stops the run.
#include "host/sdl/sdl_host.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "machine/input_port.h"
#include "parts_support.h"
#include "support/temp_folder.h"

namespace dovrin {
namespace {

// A press or a release of `button` at (40, 70) of the window, as SDL reports it.
void pushButton(Uint32 type, Uint8 button) {
    // SDL only queues this event, so nothing sees the button until the host next reads input. That
    // lets a test put a press and its release in the queue before the shell looks once.
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.x = 40;
    event.button.y = 70;
    SDL_PushEvent(&event);
}

// Each test gets a fresh fixture and so its own host, while the video driver is set up once for
// the suite, before the first fixture is built. A test's link and port are locals of its body, so
// they are destroyed before the host they were made from.
class SdlHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startOffscreenVideo(); }

    // Built on the first call and the same object on later ones, so a test can call it again to
    // reach the host its link already uses. At scale 1 the window point (40, 70) is expected back
    // as the mouse position (40, 70).
    SdlHost& host() {
        if (!host_) {
            WindowOptions options;
            options.scale = 1;
            options.mute = true;
            host_ = std::make_unique<SdlHost>(options);
        }
        return *host_;
    }

    static void pushText(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // strncpy fills the rest of the field with zeros after a short text, so the one and two
        // letter strings used here arrive terminated.
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
        SDL_PushEvent(&event);
    }

    std::unique_ptr<SdlHost> host_;
};

TEST_F(SdlHostTest, ABusyShellThatReadsTheClockEveryPassStillGetsItsKeys) {
    HostLink link(host());
    InputPort port(link);
    pushText("a");
    // Passes as a busy script makes them: the time read with a call of the host and through
    // the port, and the input polled, until the key is there or half a second has passed.
    const auto start = std::chrono::steady_clock::now();
    // The time limit makes a lost key end in a failed assertion instead of a hang.
    while (!port.keyPending() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
        link.monotonicSeconds();
        port.monotonicSeconds();
        port.pump();
    }
    ASSERT_TRUE(port.keyPending());
    // Tighter than the loop's limit: a key that came after 300 ms would leave the loop and pass
    // the assertion above, but fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(port.takeKey().code, 'a');
}

TEST_F(SdlHostTest, AWaitEndsAtTheFirstInputAndTheClockNeverGoesBack) {
    HostLink link(host());
    InputPort port(link);
    const double before = port.monotonicSeconds();
    // Nothing has been pushed yet, so this wait must last its full 50 ms. It has to come before
    // the text, as input would end it early.
    link.waitUntil(before + 0.05);
    const double afterWait = port.monotonicSeconds();
    EXPECT_GE(afterWait, before + 0.05);

    // One text event with two letters must become two keys, in order, from the single pump below.
    pushText("xy");
    // The deadline is ten seconds off, so a clock reading less than one second later shows that
    // the input ended the wait.
    link.waitUntil(afterWait + 10);
    EXPECT_LT(port.monotonicSeconds(), afterWait + 1) << "the wait ended at the key";
    port.pump();
    ASSERT_TRUE(port.keyPending());
    EXPECT_EQ(port.takeKey().code, 'x');
    ASSERT_TRUE(port.keyPending());
    EXPECT_EQ(port.takeKey().code, 'y');

    double last = port.monotonicSeconds();
    for (int i = 0; i < 100000; ++i) {
        // The readings run link, port, port, link and so on, so each source is compared with the
        // other in both directions as well as the port with itself.
        const double now = i % 3 == 0 ? link.monotonicSeconds() : port.monotonicSeconds();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST_F(SdlHostTest, AQuickClickStaysDownLongEnoughForTheShellToSeeIt) {
    HostLink link(host());
    InputPort port(link);
    // The whole click is queued before the first pump. Without a hold on the press, both could be
    // taken in one pass and the polled state would never show the button down.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        pushButton(type, SDL_BUTTON_LEFT);
    }
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    while (port.mouseButtons() == 0 && elapsed() < std::chrono::seconds(1)) {
        link.waitUntil(link.monotonicSeconds() + 0.01);
        port.pump();
        port.readMouse();  // as the mouse driver reads the state
    }
    ASSERT_EQ(port.mouseButtons(), 1);
    EXPECT_EQ(port.mouseX(), 40);
    EXPECT_EQ(port.mouseY(), 70);
    // Taken when the shell first sees the button, not when the click was pushed, so the hold below
    // is measured from the shell's side: seen at 10 ms and released at 60 ms gives 50 ms, which
    // passes.
    const auto pressed = elapsed();
    while (port.mouseButtons() != 0 && elapsed() < std::chrono::seconds(1)) {
        link.waitUntil(link.monotonicSeconds() + 0.01);
        port.pump();
        port.readMouse();  // as the mouse driver reads the state
    }
    EXPECT_EQ(port.mouseButtons(), 0);
    EXPECT_GE(elapsed() - pressed, std::chrono::milliseconds(45));
}

TEST_F(SdlHostTest, ClosingTheWindowStopsTheRun) {
    HostLink link(host());
    InputPort port(link);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // One quit event is pushed, yet this call and the two after it must all throw: the stop lasts
    // and is not used up by the first exception.
    EXPECT_THROW(link.waitUntil(link.monotonicSeconds() + 10), HostStopped);
    EXPECT_THROW(port.pump(), HostStopped);
    EXPECT_THROW(host().pollInput(), HostStopped);
}

}  // namespace
}  // namespace dovrin

namespace dovrin {
namespace {

class SdlProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startOffscreenVideo(); }

    // The one name serves both as the name in messages and as the file name under desk. The
    // working folder is the drive's root, not desk, so a relative ran.txt written by a program
    // lands in the root.
    ProgramRequest request(const char* dosName) const {
        ProgramRequest request;
        request.dosName = dosName;
        request.hostPath = drive_.path() / "desk" / dosName;
        request.arguments = {request.hostPath.string()};
        request.workingFolder = drive_.path();
        return request;
    }

    // The permissions are replaced, not added to: true gives 0700 and false 0600.
    void writeProgram(const char* dosName, const std::string& text, bool executable) const {
        drive_.writeFile(std::string("desk/") + dosName, text);
        std::filesystem::permissions(
            drive_.path() / "desk" / dosName,
            executable ? std::filesystem::perms::owner_all
                       : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    test::TempFolder drive_{"desk", "tmp"};
};

TEST_F(SdlProgramTest, AProgramOfTheMachineRunsOnlyWhenAllowedAndInTheDrivesRoot) {
    writeProgram("TOOL.COM", "#!/bin/sh\npwd > ran.txt\necho \"$0\" >> ran.txt\n", true);
    WindowOptions options;
    options.mute = true;
    RunnerChoice runner;  // no DOSBox: refusing the file does not depend on the runner
    {
        // The braces end this host before the second is built with the changed runner choice.
        SdlHost host(options, runner);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(host.runProgram(request("TOOL.COM")), ProgramOutcome::CouldNotStart);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "dovrin: TOOL.COM is a program of this machine, not of the PC: not run "
                  "(--allow-host-programs runs such files with your rights)\n");
        // The outcome and the message could be right even if the script had run; the absent file
        // shows that it did not.
        EXPECT_FALSE(std::filesystem::exists(drive_.path() / "ran.txt"));
    }
    runner.allowHostPrograms = true;
    SdlHost host(options, runner);
    EXPECT_EQ(host.runProgram(request("TOOL.COM")), ProgramOutcome::Ran);
    const std::string ran = drive_.readFile("ran.txt");
    // The folder is compared in resolved form because a temporary path may pass through a symbolic
    // link, while $0 keeps the spelling given in the request.
    EXPECT_EQ(ran, std::filesystem::canonical(drive_.path()).string() + "\n" +
                       (drive_.path() / "desk" / "TOOL.COM").string() + "\n");
}

// The release of a click that started a program, made while the program runs, still reaches
// the shell; the program's own clicks do not. Dropped, the shell would hold the button and
// start the program again and again.
TEST_F(SdlProgramTest, TheReleaseOfTheClickThatStartedAProgramReachesTheShell) {
    writeProgram("TOOL.COM", "#!/bin/sh\nsleep 0.3\n", true);
    WindowOptions options;
    options.mute = true;
    RunnerChoice runner;
    runner.allowHostPrograms = true;
    SdlHost host(options, runner);
    HostLink link(host);
    InputPort port(link);
    const auto start = std::chrono::steady_clock::now();
    // Both calls share one start time, so the three seconds cover the press, the program's run and
    // the release together.
    const auto readUntil = [&](const std::function<bool()>& done) {
        while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
            link.waitUntil(link.monotonicSeconds() + 0.01);
            port.pump();
            port.readMouse();
        }
    };
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    readUntil([&] { return port.mouseButtons() != 0; });
    ASSERT_EQ(port.mouseButtons(), 1);
    // Both come while the program runs: the release is the shell's, the right click the
    // program's.
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    // No pump comes between these pushes and the run, so all three events are still unread when
    // the program is started.
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    EXPECT_EQ(host.runProgram(request("TOOL.COM")), ProgramOutcome::Ran);
    bool rightSeen = false;
    readUntil([&] {
        // Noted before the result is returned, so the last pass counts too. Bit 1 is the left
        // button and bit 2 the right: a state of 3 sets the flag, a state of 1 does not.
        rightSeen = rightSeen || (port.mouseButtons() & 2) != 0;
        return port.mouseButtons() == 0;
    });
    EXPECT_EQ(port.mouseButtons(), 0);
    EXPECT_FALSE(rightSeen);
}

TEST_F(SdlProgramTest, ADosProgramWithoutARunnerIsReportedAndNotRun) {
    writeProgram("GAME.EXE", "MZ\x90\x00", false);
    const std::vector<std::pair<RunnerKind, std::string>> cases = {
        {RunnerKind::Missing,
         "dovrin: cannot run GAME.EXE: DOSBox is not installed (no dosbox on the PATH); "
         "--runner PROGRAM chooses another PC emulator\n"},
        {RunnerKind::None, "dovrin: GAME.EXE is not run (--runner none)\n"},
    };
    for (const auto& [kind, message] : cases) {
        WindowOptions options;
        options.mute = true;
        RunnerChoice runner;
        runner.kind = kind;
        SdlHost host(options, runner);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(host.runProgram(request("GAME.EXE")), ProgramOutcome::CouldNotStart);
        // The whole captured text is compared, so an extra line from the host would fail as well.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), message);
    }
}

TEST_F(SdlProgramTest, TheRunnerGetsTheFilesHostPathAsItsOneArgumentAndItsStatusIsReported) {
    writeProgram("GAME.EXE", "MZ\x90\x00", false);
    // The runner needs a folder of its own, since one inside the drive is refused.
    test::TempFolder outside;
    outside.writeFile("runner.sh", "#!/bin/sh\necho \"$# $1\" > ran.txt\nexit \"$STATUS\"\n");
    std::filesystem::permissions(outside.path() / "runner.sh", std::filesystem::perms::owner_all);
    WindowOptions options;
    options.mute = true;
    std::string error;
    std::optional<RunnerChoice> runner =
        chooseRunner((outside.path() / "runner.sh").string(), drive_.path(), error);
    ASSERT_TRUE(runner) << error;
    EXPECT_EQ(runner->kind, RunnerKind::Program);
    SdlHost host(options, *runner);
    // The child inherits this process's environment, so the script's exit status can be changed
    // between runs without a new host.
    setenv("STATUS", "0", 1);
    EXPECT_EQ(host.runProgram(request("GAME.EXE")), ProgramOutcome::Ran);
    EXPECT_EQ(drive_.readFile("ran.txt"),
              "1 " + (drive_.path() / "desk" / "GAME.EXE").string() + "\n");

    setenv("STATUS", "5", 1);
    ::testing::internal::CaptureStderr();
    // A program that ends with a non-zero status still counts as run; the status shows only in the
    // message.
    EXPECT_EQ(host.runProgram(request("GAME.EXE")), ProgramOutcome::Ran);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "dovrin: GAME.EXE ended with status 5\n");
    // The variable belongs to the whole test process and would otherwise reach later tests.
    unsetenv("STATUS");
}

// The window host fixes its runner against the user's folder and PATH before it opens its
// window (here there is no display to open), and never takes one from the drive.
TEST(WindowRunner, ARunnerOfTheDriveOrNotFoundStopsTheStartWithAMessage) {
    test::TempFolder user;
    user.writeFile("drv/run.sh", "#!/bin/sh\ntouch ran.txt\n");
    std::filesystem::permissions(user.path() / "drv/run.sh", std::filesystem::perms::owner_all);
    user.makeFolder("drv/desk");
    struct Case {
        std::string folder;  // where the program starts
        std::string environment;
        std::string runner;
        std::string message;
    };
    // The empty first entry of that PATH means the current folder to a shell, and run.sh is there,
    // yet it must not be found. The other two reach the same script by relative paths from
    // different starting folders.
    const std::vector<Case> cases = {
        {"drv", "PATH=:/usr/bin:/bin", "run.sh", "not found on the PATH"},
        {"drv", "", "./run.sh", "lies inside the drive folder"},
        {".", "", "drv/run.sh", "lies inside the drive folder"},
    };
    for (const Case& c : cases) {
        const std::string command = "cd '" + (user.path() / c.folder).string() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY " + c.environment +
                                    " '" DOVRIN_WINDOW_PROGRAM "' --drive '" +
                                    (user.path() / "drv").string() + "' --runner " + c.runner +
                                    " 2>'" + (user.path() / "errors.txt").string() + "'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code, so the code is read only after a
        // normal exit is confirmed.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.runner;
        EXPECT_NE(user.readFile("errors.txt").find(c.message), std::string::npos)
            << user.readFile("errors.txt");
    }
    // The loop never removes this file, so one look at the end covers the cases together.
    EXPECT_FALSE(user.exists("drv/ran.txt"));
}

}  // namespace
}  // namespace dovrin
