// The full-screen view on the headless host: the statement "screen 13" and the Tab key switch
// it on and off, the window comes back to its place with what its script drew meanwhile,
// and the desktop comes back from the chunk files.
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

constexpr char kTab = 9;
constexpr char kEscape = 27;
constexpr int kLeft = 60;  // the window of every script here opens at (60, 60)
constexpr int kTop = 60;

struct ViewRun {
    explicit ViewRun(const std::vector<std::string>& script) {
        drive.writeBootScript(script);
        run.startDesktop();
        desktop = screen();
    }

    const DisplayDevice& display() const { return run.shell.machine.display; }
    std::vector<uint8_t> screen() const { return display().pixels(); }
    WindowSnapshot window() const { return run.shell.snapshot().windows[1]; }
    // Main-loop passes until the boot script's next statement is the given line.
    void passUntilLine(int line) {
        for (int pass = 0; pass < 1000; ++pass) {
            if (run.shell.snapshot().scripts[1].programCounter == line) {
                return;
            }
            run.pass();
        }
        FAIL() << "the script never reached line " << line;
    }
    bool tmpHas(const char* name) const {
        return std::filesystem::exists(drive.root() / "tmp" / name);
    }
    void expectChunkFilesAndNoDump() const {
        for (const char* chunk :
             {"scr1.tmp", "scr2.tmp", "scr3.tmp", "scr4.tmp", "scr5.tmp", "scr6.tmp"}) {
            EXPECT_TRUE(tmpHas(chunk)) << chunk;
        }
        EXPECT_FALSE(tmpHas("scr.tmp"));
    }
    // The screen with a filled box drawn in a copy, in window offsets.
    static void fill(std::vector<uint8_t>& pixels, int x1, int y1, int x2, int y2, int colour) {
        for (int y = kTop + y1; y <= kTop + y2; ++y) {
            for (int x = kLeft + x1; x <= kLeft + x2; ++x) {
                pixels[static_cast<std::size_t>(y * 640 + x)] = static_cast<uint8_t>(colour);
            }
        }
    }

    TestDrive drive;
    ShellRun run{drive};
    std::vector<uint8_t> desktop;
};

TEST(FullScreen, ScreenStatementEntersAndLeavesTwiceKeepingTheWindowAndItsDrawing) {
    ViewRun view({
        "' Vyro_file view",
        "newwin 0 60 60 View",
        "line 20 40 100 100 4 bf",
        "screen 13",
        "line 50 50 150 120 2 bf",
        "line 320 30 320 200 9",  // column 320 and row 200 lie outside the 320x200 view
        "screen 13",
        "screen 13",
        "line 160 50 200 90 12 bf",
        "screen 13",
        "again",
        "goto again",
    });
    view.passUntilLine(3);
    std::vector<uint8_t> expected = view.screen();
    const std::vector<uint8_t> withWindow = expected;

    view.run.pass();
    const DisplayDevice& display = view.display();
    EXPECT_EQ(view.run.shell.snapshot().fullScreenActive, 1);
    EXPECT_EQ(display.displayMode(), DisplayMode::Low256Colours);
    EXPECT_EQ(view.window().left, 0);
    EXPECT_EQ(view.window().top, 0);
    EXPECT_EQ(std::filesystem::file_size(view.drive.root() / "tmp" / "scr.tmp"), 129042u);
    // The window's corner is the screen's corner, pixel for pixel.
    for (const auto& [x, y] : {std::pair{0, 0}, {5, 100}, {30, 50}, {319, 199}, {200, 10}}) {
        EXPECT_EQ(display.getPixel(x, y),
                  withWindow[static_cast<std::size_t>((kTop + y) * 640 + kLeft + x)])
            << x << "," << y;
    }

    view.passUntilLine(7);
    ViewRun::fill(expected, 50, 50, 150, 120, 2);
    EXPECT_EQ(view.run.shell.snapshot().fullScreenActive, 0);
    EXPECT_EQ(display.displayMode(), DisplayMode::High16Colours);
    EXPECT_EQ(view.window().left, kLeft);
    EXPECT_EQ(view.window().top, kTop);
    // Everything around the window is as before, the drawing of the view is in it, and its
    // last column and row keep the frame's colour of before the view.
    EXPECT_EQ(view.screen(), expected);
    EXPECT_EQ(display.getPixel(kLeft + 320, kTop + 100), 7);
    EXPECT_EQ(display.getPixel(kLeft + 100, kTop + 200), 7);
    view.expectChunkFilesAndNoDump();
    EXPECT_EQ(view.run.shell.machine.mouse.counter(), 0);

    view.passUntilLine(10);
    ViewRun::fill(expected, 160, 50, 200, 90, 12);
    EXPECT_EQ(view.run.shell.snapshot().fullScreenActive, 0);
    EXPECT_EQ(view.screen(), expected);
    view.expectChunkFilesAndNoDump();
}

TEST(FullScreen, TabTogglesTheViewAndEscapeEndsItWithTheWindow) {
    ViewRun view({"' Vyro_file tab", "newwin 0 60 60 Tab", "line 20 40 100 100 4 bf", "again",
                  "goto again"});
    view.passUntilLine(3);
    const std::vector<uint8_t> withWindow = view.screen();
    HeadlessHost& host = view.run.host;
    DisplayMode modeDuringView = DisplayMode::Text;
    const double now = host.now();
    host.scheduleKey(now + 0.5, asciiKey(kTab));
    host.scheduleAction(now + 1, [&] { modeDuringView = view.display().displayMode(); });
    host.scheduleKey(now + 1.5, asciiKey(kTab));
    view.run.runPassesFor(2);
    EXPECT_EQ(modeDuringView, DisplayMode::Low256Colours);
    EXPECT_EQ(view.run.shell.snapshot().fullScreenActive, 0);
    EXPECT_EQ(view.screen(), withWindow);
    view.expectChunkFilesAndNoDump();

    host.scheduleKey(host.now() + 0.5, asciiKey(kTab));
    host.scheduleKey(host.now() + 1, asciiKey(kEscape));
    view.run.runPassesFor(1.5);
    EXPECT_EQ(view.run.shell.snapshot().fullScreenActive, 0);
    EXPECT_EQ(view.run.shell.snapshot().windowCount, 0);
    EXPECT_EQ(view.display().displayMode(), DisplayMode::High16Colours);
    EXPECT_EQ(view.screen(), view.desktop);
    EXPECT_FALSE(view.tmpHas("scr.tmp"));
}

TEST(FullScreen, TabOnTheDesktopChangesNothing) {
    ViewRun view({"' Vyro_file desktop", "again", "goto again"});
    view.run.host.scheduleKey(view.run.host.now() + 0.5, asciiKey(kTab));
    view.run.runPassesFor(1);
    EXPECT_EQ(view.run.shell.snapshot().fullScreenActive, 0);
    EXPECT_EQ(view.display().displayMode(), DisplayMode::High16Colours);
    EXPECT_TRUE(view.drive.tmpFiles().empty());
    EXPECT_EQ(view.screen(), view.desktop);
}

TEST(FullScreen, AChunkFileThatCannotBeWrittenKeepsTheDesktop) {
    ViewRun view({"' Vyro_file broken", "newwin 0 60 60 Broken", "again", "goto again"});
    view.passUntilLine(2);
    std::filesystem::create_directory(view.drive.root() / "tmp" / "scr3.tmp");
    const std::vector<uint8_t> before = view.screen();
    ::testing::internal::CaptureStderr();
    view.run.shell.windows.toggleFullScreen();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("scr3.tmp"), std::string::npos);
    EXPECT_EQ(view.run.shell.snapshot().fullScreenActive, 0);
    EXPECT_EQ(view.display().displayMode(), DisplayMode::High16Colours);
    EXPECT_EQ(view.window().left, kLeft);
    EXPECT_EQ(view.screen(), before);
    EXPECT_EQ(view.run.shell.machine.mouse.counter(), 0);
}

}  // namespace
}  // namespace dovrin
