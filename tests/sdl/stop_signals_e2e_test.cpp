// The window host's stop signals, end to end: `dovrin` in a virtual X display, its boot
// script's window saved in tmp, then SIGHUP, SIGQUIT, SIGUSR1, SIGPIPE or SIGTERM; each ends
// the session as a closed window does, with tmp emptied and the desk as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/test_drive.h"
#include "window_session.h"

namespace dovrin {
namespace {

using test::TempFolder;
using test::TestDrive;

TEST(StopSignalsEndToEndTest, EveryStopSignalEmptiesTmpAndEndsTheSession) {
    if (!haveTool("xvfb-run")) {
        if (std::getenv("DOVRIN_REQUIRE_WINDOW_TEST") != nullptr) {
            FAIL() << "xvfb-run is needed for the window host's end-to-end test";
        }
        GTEST_SKIP() << "xvfb-run is missing: the window host's signal test is skipped";
    }
    const std::vector<std::string> signals = {"HUP", "QUIT", "USR1", "PIPE", "TERM"};
    std::vector<std::unique_ptr<TestDrive>> drives;
    TempFolder work;
    // Every session at once in one display: each waits for its window's backing files in
    // tmp, is signalled, and must be gone within ten seconds.
    std::string session = "cd '" + work.path().string() + "' || exit 90\n";
    for (std::size_t i = 0; i < signals.size(); ++i) {
        drives.push_back(std::make_unique<TestDrive>());
        const TestDrive& drive = *drives.back();
        drive.writeBootScript({"' Vyro_file boot", "newwin 0 100 50 Kept", "top", "goto top"});
        const std::string n = std::to_string(i);
        const std::string tmp = (drive.root() / "tmp").string();
        session +=
            "( SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy "
            "ASAN_OPTIONS=detect_leaks=0 '" DOVRIN_WINDOW_PROGRAM "' --mute --drive '" +
            drive.root().string() + "' >/dev/null 2>stderr" + n +
            ".txt & pid=$!\n"
            "  for t in $(seq 300); do [ -n \"$(ls '" +
            tmp +
            "')\" ] && break; sleep 0.1; done\n"
            "  [ -n \"$(ls '" +
            tmp + "')\" ] || { kill -9 $pid; echo notmp >result" + n +
            "; exit; }\n"
            "  kill -" +
            signals[i] +
            " $pid\n"
            "  for t in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
            "  kill -0 $pid 2>/dev/null && { kill -9 $pid; echo alive >result" +
            n + "; exit; }\n  echo ended >result" + n + " ) &\n";
    }
    session += "wait\n";
    work.writeFile("session.sh", session);
    const int status = shellStatus("timeout 120 xvfb-run -a -s '-screen 0 1600x1200x24' sh '" +
                                   (work.path() / "session.sh").string() + "' >/dev/null 2>&1");
    ASSERT_EQ(status, 0);
    for (std::size_t i = 0; i < signals.size(); ++i) {
        SCOPED_TRACE("SIG" + signals[i]);
        const std::string n = std::to_string(i);
        EXPECT_EQ(work.readFile("result" + n), "ended\n") << work.readFile("stderr" + n + ".txt");
        EXPECT_TRUE(drives[i]->tmpFiles().empty());
        EXPECT_EQ(drives[i]->readFile("desk/BOOT.BAS"),
                  "' Vyro_file boot\r\nnewwin 0 100 50 Kept\r\ntop\r\ngoto top\r\n");
    }
}

}  // namespace
}  // namespace dovrin
