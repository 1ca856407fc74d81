// The drive and shell fixtures that every area's tests build on.
#include "support/test_drive.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dovrin::test {
namespace {

// Checks the fixtures themselves, so that the tests built on them can rely on what they do.
// TestDrive and TempFolder make real folders that are written and read back, and a drive's folder
// goes when its scope closes. ShellRun joins a shell to a headless host with a virtual clock,
// which runs to a fixed time with runFor, or through startDesktop and then in passes.
TEST(TestDrive, HoldsTheDefaultConfigurationAndTheFoldersAndGoesAway) {
    std::filesystem::path root;
    {
        TestDrive drive;
        root = drive.root();
        for (const char* folder : {"desk", "gfx", "tmp"}) {
            EXPECT_TRUE(std::filesystem::is_directory(root / folder)) << folder;
        }
        EXPECT_EQ(drive.readFile("dovrin.ini"),
                  "12\r\n0\r\n0\r\nWALL.BMP\r\nICON.ICO\r\n0\r\n5\r\nPROG.ICO\r\n0\r\n0\r\n");
        drive.writeFile("tmp/b", "x");
        drive.writeFile("tmp/a", "");
        drive.writeFile("gfx/sub/deep.txt", "deep");
        // b is written before a, and a is empty: the list must come back sorted and include empty
        // files.
        EXPECT_EQ(drive.tmpFiles(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(drive.readFile("gfx/sub/deep.txt"), "deep");
        TestDrive other;
        EXPECT_NE(other.root(), root);
    }
    EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(TempFolder, MakesItsFoldersReadsMissingFilesAsEmptyAndRefusesAFailedWrite) {
    TempFolder folder{"drive", "a/b"};
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "a" / "b"));
    EXPECT_TRUE(folder.exists("drive"));
    EXPECT_FALSE(folder.exists("drive/none.txt"));
    EXPECT_EQ(folder.readFile("drive/none.txt"), "");
    // A folder where the file should go: the write must not pass silently.
    EXPECT_THROW(folder.writeFile("drive", "x"), std::runtime_error);
    EXPECT_EQ(crlfLines({"one", ""}), "one\r\n\r\n");
}

TEST(ShellRun, RunForStopsAtTheEndOfItsTime) {
    TestDrive drive;
    ShellRun run(drive);
    EXPECT_EQ(run.runFor(20), ExitReason::Stopped);
    EXPECT_NEAR(run.host.now(), 20, 1e-9);
    EXPECT_EQ(run.shell.snapshot().displayMode, 12);
}

TEST(ShellRun, PassesRunForTheirTimeAfterTheDesktopStarts) {
    TestDrive drive;
    ShellRun run(drive);
    run.startDesktop();
    double started = run.host.now();
    EXPECT_GT(started, 5);
    run.runPassesFor(1.5);
    // The passes may overshoot the time asked for, but by less than 0.1 s.
    EXPECT_GT(run.host.now(), started + 1.5);
    EXPECT_LT(run.host.now(), started + 1.6);
}

TEST(ShellRun, PassesEndWithTheShell) {
    TestDrive drive;
    ShellRun run(drive);
    run.startDesktop();
    // Code 27 is Esc. It arrives one second into the passes and ends the shell, so the clock stays
    // below 20 instead of running the full 100 s.
    run.host.scheduleKey(run.host.now() + 1, asciiKey(27));
    run.runPassesFor(100);
    EXPECT_TRUE(run.shell.values.programEnded());
    EXPECT_LT(run.host.now(), 20);
}

}  // namespace
}  // namespace dovrin::test
