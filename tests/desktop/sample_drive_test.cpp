// The sample drive of examples/: it boots into its greeting, and its demo scripts run to
// their end as boot scripts.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_drive.h"

namespace dovrin {
namespace {

using testing::ShellRun;
using testing::TestDrive;

// Copies the sample drive's configuration, desk and images; its tmp folder, which a run of
// the sample leaves files in, is the test drive's own empty one.
void copySampleDrive(const TestDrive& drive) {
    const std::filesystem::path examples = std::filesystem::path(DOVRIN_SOURCE_DIR) / "examples";
    const auto options = std::filesystem::copy_options::recursive |
                         std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy(examples / "dovrin.ini", drive.root() / "dovrin.ini", options);
    std::filesystem::copy(examples / "desk", drive.root() / "desk", options);
    std::filesystem::copy(examples / "gfx", drive.root() / "gfx", options);
}

TEST(SampleDrive, BootsIntoItsGreetingWindow) {
    TestDrive drive;
    copySampleDrive(drive);
    ShellRun run(drive);
    EXPECT_EQ(run.runFor(15), ExitReason::Stopped);
    const Shell& shell = run.shell;
    EXPECT_EQ(shell.values.displayMode, 12);
    EXPECT_EQ(shell.values.screensaverEnabled, 1);
    EXPECT_EQ(shell.values.idleSeconds, 180);
    EXPECT_EQ(shell.config.entries[5], "ICON.ICO");
    EXPECT_EQ(shell.config.entries[8], "PROG.ICO");
    EXPECT_EQ(shell.values.currentScript, 1);  // the boot script waits for Escape
    EXPECT_EQ(shell.windows.windowCount, 1);
    EXPECT_EQ(shell.windows.windows[1].title, "Welcome");
    EXPECT_GT(shell.windows.windows[1].textY, 25);  // it printed its lines
}

TEST(SampleDrive, DemoScriptsOpenTheirWindowAndEnd) {
    for (const char* demo : {"CIRCLES", "COUNTER"}) {
        TestDrive drive;
        copySampleDrive(drive);
        std::filesystem::copy_file(drive.root() / "desk" / (std::string(demo) + ".BAS"),
                                   drive.root() / "desk" / "BOOT.BAS",
                                   std::filesystem::copy_options::overwrite_existing);
        ShellRun run(drive);
        EXPECT_EQ(run.runFor(40), ExitReason::Stopped) << demo;
        EXPECT_EQ(drive.tmpFiles(), (std::vector<std::string>{"back 1", "front 1"}))
            << demo;
        EXPECT_EQ(run.shell.windows.windowCount, 0) << demo;
        EXPECT_EQ(run.shell.scripts.scriptCount, 0) << demo;
    }
}

}  // namespace
}  // namespace dovrin
