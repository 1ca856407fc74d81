// The sample drive of examples/drive, with the pictures the build draws for it: it boots into
// its greeting on its wallpaper with the desktop focused, so the first click runs an icon and
// the screensaver comes when it is left alone, and its demo scripts, run as boot scripts, keep
// their window until a key closes it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_drive.h"

namespace dovrin {
namespace {

using test::ShellRun;
using test::TestDrive;

// Copies the sample drive's configuration and desk, and the images drawn from its sources;
// its tmp folder is the test drive's own empty one.
void copySampleDrive(const TestDrive& drive) {
    const std::filesystem::path sample =
        std::filesystem::path(DOVRIN_SOURCE_DIR) / "examples" / "drive";
    const auto options = std::filesystem::copy_options::recursive |
                         std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy(sample / "dovrin.ini", drive.root() / "dovrin.ini", options);
    std::filesystem::copy(sample / "desk", drive.root() / "desk", options);
    std::filesystem::copy(DOVRIN_SAMPLE_GFX, drive.root() / "gfx", options);
}

TEST(SampleDrive, BootsIntoItsGreetingOnTheDesktopWhichKeepsTheFocus) {
    TestDrive drive;
    copySampleDrive(drive);
    ShellRun run(drive);
    EXPECT_EQ(run.runFor(15), ExitReason::Stopped);
    const Shell& shell = run.shell;
    EXPECT_EQ(shell.snapshot().displayMode, 12);
    EXPECT_EQ(shell.values.screensaverEnabled(), 1);
    EXPECT_EQ(shell.values.idleSeconds(), 180);
    EXPECT_EQ(shell.config.entries[5], "ICON.ICO");
    EXPECT_EQ(shell.config.entries[8], "PROG.ICO");
    // The boot script printed its welcome on the desktop and ended: no window, no script.
    EXPECT_EQ(shell.snapshot().windowCount, 0);
    EXPECT_EQ(shell.snapshot().focusedWindow, 0);
    EXPECT_EQ(shell.snapshot().scriptCount, 0);
    EXPECT_GT(shell.snapshot().windows[0].textY, 45);       // it printed its lines
    EXPECT_EQ(shell.machine.display.getPixel(296, 30), 7);  // the panel's grey frame
    EXPECT_EQ(shell.machine.display.getPixel(634, 64), 0);  // its black inside
    // The wallpaper's night sky: black at the top, blue below, under the icons' column.
    EXPECT_EQ(shell.machine.display.getPixel(250, 2), 0);
    EXPECT_EQ(shell.machine.display.getPixel(250, 60), 1);
    // The desk icon at (30, 0): its page's grey outline and white paper, drawn as they are
    // meant (the icon's mask rows are not drawn over its picture).
    EXPECT_EQ(shell.machine.display.getPixel(37, 2), 8);
    EXPECT_EQ(shell.machine.display.getPixel(40, 5), 15);
    EXPECT_EQ(shell.machine.display.getPixel(30, 31), 0);
}

TEST(SampleDrive, TheFirstClickAfterTheBootRunsAnIcon) {
    TestDrive drive;
    copySampleDrive(drive);
    ShellRun run(drive);
    // ASK.BAS is the first icon, at (30, 0); the boot is over after about eight seconds.
    run.host.scheduleMouseMove(9, 45, 15);
    run.host.scheduleButton(9, MouseButton::Left, true);
    run.host.scheduleButton(9.1, MouseButton::Left, false);
    EXPECT_EQ(run.runFor(13), ExitReason::Stopped);
    ASSERT_EQ(run.shell.snapshot().windowCount, 1);
    EXPECT_EQ(run.shell.snapshot().windows[1].title, "Ask");
}

TEST(SampleDrive, TheScreensaverStartsWhenTheDriveIsLeftAlone) {
    TestDrive drive;
    copySampleDrive(drive);
    ShellRun run(drive);
    std::size_t chunksBefore = 99;
    std::size_t chunksAfter = 0;
    // Three idle minutes after the boot (which ends at about eight seconds) and its welcome.
    run.host.scheduleAction(185, [&] { chunksBefore = drive.tmpFiles().size(); });
    run.host.scheduleAction(192, [&] { chunksAfter = drive.tmpFiles().size(); });
    EXPECT_EQ(run.runFor(195), ExitReason::Stopped);
    EXPECT_EQ(chunksBefore, 0u);
    EXPECT_EQ(chunksAfter, 6u);  // the whole screen, saved while random pixels are drawn
}

TEST(SampleDrive, DemoScriptsKeepTheirWindowUntilAKeyCloses) {
    for (const char* demo : {"ASK", "BOUNCE", "CIRCLES", "MUSIC", "SCREEN", "STARS"}) {
        SCOPED_TRACE(demo);
        TestDrive drive;
        copySampleDrive(drive);
        std::filesystem::copy_file(drive.root() / "desk" / (std::string(demo) + ".BAS"),
                                   drive.root() / "desk" / "BOOT.BAS",
                                   std::filesystem::copy_options::overwrite_existing);
        ShellRun run(drive);
        if (std::string(demo) == "ASK") {
            run.host.scheduleKey(20, test::asciiKey('\r'));  // the name it asks for
        }
        // Long after each has shown what it shows, its window still stands and its script
        // still waits; a key closes both.
        int16_t windowsWaiting = 0;
        int16_t scriptsWaiting = 0;
        run.host.scheduleAction(50, [&] {
            windowsWaiting = run.shell.snapshot().windowCount;
            scriptsWaiting = run.shell.snapshot().scriptCount;
        });
        run.host.scheduleKey(51, test::asciiKey(' '));
        EXPECT_EQ(run.runFor(55), ExitReason::Stopped);
        EXPECT_EQ(windowsWaiting, 1);
        EXPECT_EQ(scriptsWaiting, 1);
        EXPECT_EQ(run.shell.snapshot().windowCount, 0);
        EXPECT_EQ(run.shell.snapshot().scriptCount, 0);
    }
}

}  // namespace
}  // namespace dovrin
