// A running desktop whose backing files in tmp are damaged behind its back: Escape on the window
// must neither crash nor take a half-closed window off the table, and the desktop goes on
// with the focus, so that the shell can still be ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_drive.h"

namespace dovrin {
namespace {

using test::asciiKey;
using test::ShellRun;
using test::TestDrive;

constexpr char kEscape = 27;

// The host file of window 1's back file (DOS "BACK 1"), whatever case the drive wrote it in.
std::filesystem::path backFileOfWindowOne(const TestDrive& drive) {
    for (const auto& entry : std::filesystem::directory_iterator(drive.root() / "tmp")) {
        std::string name = entry.path().filename().string();
        for (char& c : name) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (name == "BACK 1") {
            return entry.path();
        }
    }
    return {};
}

TEST(DamagedTmpRun, EscapeOnAWindowWithABrokenBackFileKeepsItAndTheDesktopRuns) {
    struct Case {
        const char* what;
        std::size_t keptBytes;  // the file is cut to this many bytes
        bool claimsHugeCount;   // the byte count of the header is set to 0xFFFF
    };
    const Case cases[] = {
        {"empty file", 0, false},         {"marker only", 1, false},
        {"header cut", 5, false},         {"half the bytes", 16000, false},
        {"one byte short", 32974, false}, {"count beyond the buffer", 32975, true},
    };
    for (const Case& c : cases) {
        TestDrive drive;
        drive.writeBootScript({"' Vyro_file boot", "newwin 0 100 50 Broken", "rest", "goto rest"});
        ShellRun run(drive);
        run.startDesktop();
        run.runPassesFor(1);
        ASSERT_EQ(run.shell.snapshot().windowCount, 1) << c.what;
        const std::filesystem::path back = backFileOfWindowOne(drive);
        ASSERT_FALSE(back.empty()) << c.what;
        ASSERT_EQ(std::filesystem::file_size(back), 32975u) << c.what;
        if (c.claimsHugeCount) {
            std::string bytes = drive.readFile("tmp/" + back.filename().string());
            bytes[5] = '\xFF';
            bytes[6] = '\xFF';
            drive.writeFile("tmp/" + back.filename().string(), bytes);
        } else {
            std::filesystem::resize_file(back, c.keptBytes);
        }
        const std::vector<uint8_t> screen = run.shell.machine.display.pixels();

        run.host.scheduleKey(run.host.now() + 0.5, asciiKey(kEscape));
        ::testing::internal::CaptureStderr();
        run.runPassesFor(1);
        const std::string message = ::testing::internal::GetCapturedStderr();

        EXPECT_NE(message.find("back 1"), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(run.shell.snapshot().windowCount, 1) << c.what;
        EXPECT_EQ(run.shell.snapshot().focusedWindow, 0) << c.what;
        EXPECT_EQ(run.shell.machine.display.pixels(), screen) << c.what;
        EXPECT_FALSE(run.shell.values.programEnded()) << c.what;

        // The window could not be closed, but the user is not trapped behind it: the desktop
        // has the focus, so the next Escape ends the shell.
        run.host.scheduleKey(run.host.now() + 0.5, asciiKey(kEscape));
        run.runPassesFor(5);
        EXPECT_TRUE(run.shell.values.programEnded()) << c.what;
    }
}

}  // namespace
}  // namespace dovrin
