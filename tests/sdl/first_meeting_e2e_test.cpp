// What a person meets when starting the dovrin program: a clear end without a display, and
// in a virtual X display (xvfb-run, xdotool) one quiet line without a sound card, the sample
// drive taking the first click after its boot and starting its screensaver when left alone,
// full screen without a window manager, and a script's fault in the title bar.
// The drive's tmp folder shows what happened inside: a window's back and front files, the
// six chunks of the screen the screensaver saved. Skipped when xvfb-run or xdotool is
// missing, unless DOVRIN_REQUIRE_WINDOW_TEST is set (continuous integration).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace dovrin {
namespace {

using test::TempFolder;

int shellStatus(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveWindowTools() {
    return shellStatus(
               "command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null "
               "2>&1") == 0;
}

#define SKIP_WITHOUT_WINDOW_TOOLS()                                                  \
    if (!haveWindowTools()) {                                                        \
        if (std::getenv("DOVRIN_REQUIRE_WINDOW_TEST") != nullptr) {                  \
            FAIL() << "xvfb-run and xdotool are needed for the window host's tests"; \
        }                                                                            \
        GTEST_SKIP() << "xvfb-run or xdotool is missing";                            \
    }

// A copy of the sample drive as the build assembles it, in `folder`/drive.
std::filesystem::path copySampleDrive(const TempFolder& folder) {
    const std::filesystem::path drive = folder.path() / "drive";
    std::filesystem::copy(DOVRIN_SAMPLE_DRIVE, drive, std::filesystem::copy_options::recursive);
    return drive;
}

// Runs `steps` (shell lines, with $window the program's window and $drive the drive) in a
// virtual display while dovrin runs on the drive at scale 1, so window points are screen
// pixels, with SDL's `audioDriver` for the sound. The steps end the program; a program still
// running 10 seconds later fails the session. Returns the exit status of the session: 0 when the
// program ended by itself.
int runSession(const TempFolder& work, const std::filesystem::path& drive, const std::string& steps,
               const std::string& audioDriver = "dummy") {
    const std::string session =
        "cd '" + work.path().string() +
        "' || exit 90\n"
        "drive='" +
        drive.string() +
        "'\n"
        "SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=" +
        audioDriver +
        " ASAN_OPTIONS=detect_leaks=0 "
        "'" DOVRIN_WINDOW_PROGRAM
        "' --drive \"$drive\" --scale 1 >stdout.txt 2>stderr.txt &\n"
        "pid=$!\n"
        "window=$(timeout 30 xdotool search --sync --name '^Dovrin' | head -n 1)\n"
        "[ -n \"$window\" ] || { kill $pid; exit 91; }\n" +
        steps +
        "for i in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done\n"
        "kill -0 $pid 2>/dev/null && { kill $pid; exit 92; }\n"
        "wait $pid\n";
    work.writeFile("session.sh", session);
    return shellStatus("timeout 120 xvfb-run -a -s '-screen 0 1024x768x24' sh '" +
                       (work.path() / "session.sh").string() + "' >/dev/null 2>&1");
}

TEST(FirstMeeting, WithoutADisplayTheProgramSaysSoAndEndsAtOnce) {
    TempFolder work;
    const std::filesystem::path drive = copySampleDrive(work);
    const auto start = std::chrono::steady_clock::now();
    const int status =
        shellStatus("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
                    std::string(DOVRIN_WINDOW_PROGRAM) + "' --drive '" + drive.string() + "' 2>'" +
                    (work.path() / "stderr.txt").string() + "'");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(status, 1);
    EXPECT_LT(seconds, 1.0);
    EXPECT_EQ(work.readFile("stderr.txt"),
              "dovrin: no display: set DISPLAY, or use dovrin-headless\n");
}

TEST(FirstMeeting, ADriveThatCannotBeWrittenIsNamedWithTheWayOut) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    TempFolder work;
    const std::filesystem::path drive = copySampleDrive(work);
    std::filesystem::permissions(drive / "tmp", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const int status =
        shellStatus("'" + std::string(DOVRIN_WINDOW_PROGRAM) + "' --drive '" + drive.string() +
                    "' 2>'" + (work.path() / "stderr.txt").string() + "'");
    std::filesystem::permissions(drive / "tmp", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(status, 2);
    EXPECT_NE(work.readFile("stderr.txt").find("start dovrin without --drive"), std::string::npos)
        << work.readFile("stderr.txt");
}

TEST(FirstMeeting, TheSoundLibraryKeepsItsErrorLinesToItself) {
    SKIP_WITHOUT_WINDOW_TOOLS();
    TempFolder work;
    const std::filesystem::path drive = copySampleDrive(work);
    // Escape during the boot ends its waits and then, on the desktop, shuts the shell down.
    const int status = runSession(work, drive, "sleep 1\nxdotool key Escape\n", "alsa");
    ASSERT_EQ(status, 0) << work.readFile("stderr.txt");
    // Without a sound card one line of ours says so; with one, nothing. Never ALSA's own.
    const std::string errors = work.readFile("stderr.txt");
    EXPECT_EQ(errors.find("ALSA lib"), std::string::npos) << errors;
    EXPECT_TRUE(errors.empty() || (errors.rfind("dovrin: no sound: ", 0) == 0 &&
                                   errors.find('\n') == errors.size() - 1))
        << errors;
}

TEST(FirstMeeting, AClickOnAnIconRightAfterTheSampleBootRunsIt) {
    SKIP_WITHOUT_WINDOW_TOOLS();
    TempFolder work;
    const std::filesystem::path drive = copySampleDrive(work);
    // The boot takes about eight seconds; ASK.BAS is the first icon, at (30, 0). Its window's
    // back and front files stand in tmp while it asks for a name.
    const int status = runSession(work, drive,
                                  "sleep 9.5\n"
                                  "xdotool mousemove --window \"$window\" 45 15 click 1\n"
                                  "sleep 4\n"
                                  "ls \"$drive/tmp\" >asking.txt\n"
                                  "xdotool key Escape\n"
                                  "sleep 2\n"
                                  "xdotool key Escape\n");
    ASSERT_EQ(status, 0) << work.readFile("stderr.txt");
    EXPECT_EQ(work.readFile("asking.txt"), "back 1\nfront 1\n");
}

TEST(FirstMeeting, TheSampleDriveLeftAloneStartsItsScreensaver) {
    SKIP_WITHOUT_WINDOW_TOOLS();
    TempFolder work;
    const std::filesystem::path drive = copySampleDrive(work);
    // The sample's three idle minutes shortened to 15 seconds (0.25 minutes), all else kept.
    std::ifstream in(drive / "dovrin.ini");
    std::stringstream config;
    config << in.rdbuf();
    std::string text = config.str();
    const std::string idleEntry = "(random pixels until a key)\n3\n";
    const std::size_t at = text.find(idleEntry);
    ASSERT_NE(at, std::string::npos) << "the sample dovrin.ini changed";
    text.replace(at, idleEntry.size(), "(random pixels until a key)\n0.25\n");
    std::ofstream(drive / "dovrin.ini", std::ios::binary) << text;
    const int status = runSession(work, drive,
                                  "sleep 18\n"
                                  "ls \"$drive/tmp\" | wc -l >before.txt\n"
                                  "sleep 10\n"
                                  "ls \"$drive/tmp\" | wc -l >during.txt\n"
                                  "xdotool key q\n"
                                  "sleep 2\n"
                                  "xdotool key Escape\n");
    ASSERT_EQ(status, 0) << work.readFile("stderr.txt");
    EXPECT_EQ(work.readFile("before.txt"), "0\n");
    EXPECT_EQ(work.readFile("during.txt"), "6\n");
}

TEST(FirstMeeting, AltEnterWithoutAWindowManagerFillsTheScreenAndComesBack) {
    SKIP_WITHOUT_WINDOW_TOOLS();
    TempFolder work;
    const std::filesystem::path drive = copySampleDrive(work);
    // The virtual display has no window manager. In full screen the 1024x768 display shows
    // the picture at 1.6 times, so ASK.BAS's icon at (45, 15) lies at (72, 24); a click there
    // must run it, as the picture and the mouse agree.
    const int status = runSession(work, drive,
                                  "xdotool getwindowgeometry \"$window\" >windowed.txt\n"
                                  "xdotool key alt+Return\n"
                                  "sleep 1\n"
                                  "xdotool getwindowgeometry \"$window\" >full.txt\n"
                                  "sleep 9\n"
                                  "xdotool mousemove 72 24 click 1\n"
                                  "sleep 4\n"
                                  "ls \"$drive/tmp\" >asking.txt\n"
                                  "xdotool key alt+Return\n"
                                  "sleep 1\n"
                                  "xdotool getwindowgeometry \"$window\" >back.txt\n"
                                  "xdotool key Escape\n"
                                  "sleep 2\n"
                                  "xdotool key Escape\n");
    ASSERT_EQ(status, 0) << work.readFile("stderr.txt");
    const auto geometry = [&](const char* file) {
        const std::string text = work.readFile(file);
        const std::size_t at = text.find("Position:");
        return at == std::string::npos ? text : text.substr(at);
    };
    EXPECT_EQ(geometry("windowed.txt"), "Position: 192,144 (screen: 0)\n  Geometry: 640x480\n");
    EXPECT_EQ(geometry("full.txt"), "Position: 0,0 (screen: 0)\n  Geometry: 1024x768\n");
    EXPECT_EQ(work.readFile("asking.txt"), "back 1\nfront 1\n");
    EXPECT_EQ(geometry("back.txt"), geometry("windowed.txt"));
}

TEST(FirstMeeting, AScriptFaultStandsInTheTitleBarForAFewSeconds) {
    SKIP_WITHOUT_WINDOW_TOOLS();
    TempFolder work;
    const std::filesystem::path drive = copySampleDrive(work);
    work.writeFile("drive/desk/BOOT.BAS",
                   test::crlfLines({"' Vyro_file boot", "dim a%", "let b% = 1", "idle", "sleep 1",
                                    "goto idle"}));
    // The titles the window has over the first seconds of the desktop, one a line.
    const int status = runSession(work, drive,
                                  "for i in $(seq 60); do xdotool getwindowname \"$window\" "
                                  ">>titles.txt; sleep 0.25; done\n"
                                  "sleep 4\n"
                                  "xdotool getwindowname \"$window\" >later.txt\n"
                                  "xdotool key Escape\n");
    ASSERT_EQ(status, 0) << work.readFile("stderr.txt");
    const std::string line = "BOOT.BAS:3: variable not dimmed (b%)";
    EXPECT_NE(work.readFile("titles.txt").find("Dovrin - " + line + "\n"), std::string::npos)
        << work.readFile("titles.txt");
    EXPECT_EQ(work.readFile("later.txt"), "Dovrin\n");
    EXPECT_EQ(work.readFile("stderr.txt"), line + "\n");
}

}  // namespace
}  // namespace dovrin
