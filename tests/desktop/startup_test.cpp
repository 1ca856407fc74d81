// Startup and the boot sequence on the headless host: the mouse check, the configuration
// errors, the mode switch, the boot messages and the values the main loop runs on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/test_drive.h"

namespace dovrin {
namespace {

using test::asciiKey;
using test::defaultConfigLines;
using test::ShellRun;
using test::TestDrive;

// Every file and folder under the root, to show that nothing was created or deleted.
std::vector<std::string> driveContents(const TestDrive& drive) {
    std::vector<std::string> names;
    // The iterator does not follow links to folders by default, so a tmp that links to "/" is
    // listed as the link alone and the walk stays inside the drive.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.root())) {
        names.push_back(entry.path().lexically_relative(drive.root()).string());
    }
    // Directory order is unspecified; without the sort, two walks of an unchanged drive could
    // compare as different.
    std::sort(names.begin(), names.end());
    return names;
}

// Calls startup() directly, because the reason it returns and the text screen it leaves are what
// is checked.
TEST(Startup, WithoutAMouseItSaysSoAndExitsAfterAKey) {
    TestDrive drive;
    HeadlessOptions options;
    options.mousePresent = false;
    ShellRun run(drive, options);
    run.host.scheduleKey(10, asciiKey('x'));
    EXPECT_EQ(run.shell.startup(), ExitReason::NoMouse);
    const DisplayDevice& display = run.shell.machine.display;
    EXPECT_EQ(display.displayMode(), DisplayMode::Text);
    // rfind with position 0 finds the text at the row's start or not at all, so this is a prefix
    // test that ignores whatever follows in the row.
    EXPECT_EQ(display.textCells()[0].rfind("initialization....", 0), 0u);
    EXPECT_EQ(display.textCells()[1].rfind("mouse not found,exiting...", 0), 0u);
    // The key comes at 10 s, so a clock below 10 would mean that startup left without waiting for
    // it.
    EXPECT_GE(run.host.now(), 10);
    EXPECT_EQ(run.shell.config.text(ConfigEntry::DisplayMode),
              "");  // the configuration is never read
}

TEST(Startup, SwitchesToTheConfiguredModeAndFillsTheScreen) {
    TestDrive drive;
    ShellRun run(drive);
    // An empty result means that startup found no reason to end; the checks below make sense only
    // then, hence the ASSERT.
    ASSERT_EQ(run.shell.startup(), std::nullopt);
    const DisplayDevice& display = run.shell.machine.display;
    EXPECT_EQ(display.displayMode(), DisplayMode::High16Colours);
    EXPECT_EQ(run.shell.snapshot().displayMode, 12);
    EXPECT_TRUE(std::all_of(display.pixels().begin(), display.pixels().end(),
                            [](uint8_t p) { return p == 3; }));
    // Window 0 is the desktop itself. Its width and height are the last coordinates of the 640 by
    // 480 screen, not its pixel counts.
    const WindowSnapshot desktop = run.shell.snapshot().windows[0];
    EXPECT_EQ(desktop.width, 639);
    EXPECT_EQ(desktop.height, 479);
    EXPECT_NEAR(run.host.now(), 3, 0.01);  // three one-second waits
    EXPECT_EQ(run.shell.snapshot().config[5], "ICON.ICO");
}

// Each case damages a fresh drive in one way and runs the whole shell, which must name the problem
// on standard error, stay in text mode and leave the drive's file list as it was.
TEST(Startup, ConfigurationProblemsEndItBeforeTheModeChanges) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture; they work on the
        // drive passed to them.
        void (*prepare)(const TestDrive&);
        const char* named;  // what the message names
    };
    const Case cases[] = {
        {"no dovrin.ini",
         [](const TestDrive& d) { std::filesystem::remove(d.root() / "dovrin.ini"); },
         "dovrin.ini"},
        {"no tmp folder", [](const TestDrive& d) { std::filesystem::remove(d.root() / "tmp"); },
         "tmp"},
        {"tmp is a file",
         [](const TestDrive& d) {
             // The folder has to go before a file can take its name; remove() deletes a folder
             // only when it is empty, as tmp is here.
             std::filesystem::remove(d.root() / "tmp");
             d.writeFile("tmp", "x");
         },
         "tmp is a file, not a folder"},
        {"tmp is a FIFO",
         [](const TestDrive& d) {
             std::filesystem::remove(d.root() / "tmp");
             ::mkfifo((d.root() / "tmp").c_str(), 0644);
         },
         "tmp is a FIFO, not a folder"},
        // The shutdown would empty the folder it leads to.
        {"tmp is a link to another folder of the drive",
         [](const TestDrive& d) {
             std::filesystem::remove(d.root() / "tmp");
             // A relative link target is resolved from the folder holding the link, so "desk"
             // means the drive's own desk folder.
             std::filesystem::create_directory_symlink("desk", d.root() / "tmp");
         },
         "tmp is a symbolic link (to desk), not a folder of the drive"},
        {"tmp is a link leading out of the drive",
         [](const TestDrive& d) {
             std::filesystem::remove(d.root() / "tmp");
             std::filesystem::create_directory_symlink("/", d.root() / "tmp");
         },
         "tmp is a symbolic link (to /), not a folder of the drive"},
        {"text mode",
         [](const TestDrive& d) {
             auto lines = defaultConfigLines();
             lines[0] = "0";
             d.writeConfig(lines);
         },
         "display mode \"0\""},
        {"unknown mode",
         [](const TestDrive& d) {
             auto lines = defaultConfigLines();
             lines[0] = "9";
             d.writeConfig(lines);
         },
         "display mode \"9\""},
        {"a damaged mode line is shown cut and escaped",
         [](const TestDrive& d) {
             auto lines = defaultConfigLines();
             // Printed raw, ESC [2J would clear a terminal. The expected text has the escape byte
             // spelled out as \x1B and the 200 x's cut off with dots.
             lines[0] = "\x1b[2J" + std::string(200, 'x');
             d.writeConfig(lines);
         },
         "display mode \"\\x1B[2Jxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""},
        {"a configuration too large to read names the limit",
         [](const TestDrive& d) {
             // One byte over the limit, 67108864 + 1 = 67108865, is the smallest size that must be
             // refused; resizing makes the file that long without composing its text.
             std::filesystem::resize_file(d.root() / "dovrin.ini",
                                          DosServices::kMaxWholeFileBytes + 1);
         },
         "is 67108865 bytes long, more than the 67108864 bytes (64 MiB) that the shell reads"},
    };
    for (const Case& c : cases) {
        TestDrive drive;
        c.prepare(drive);
        // Taken after prepare(), so the comparison at the end covers what the shell did and not
        // the damage done for the case.
        const std::vector<std::string> before = driveContents(drive);
        ShellRun run(drive);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run.shell.run(), ExitReason::ConfigError) << c.what;
        const std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
        // Exactly one line break: the problem is reported once, and no text quoted from the drive
        // splits the message.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(run.shell.machine.display.displayMode(), DisplayMode::Text) << c.what;
        EXPECT_EQ(driveContents(drive), before) << c.what;
    }
}

TEST(Startup, UnwritableTmpFolderEndsIt) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop the superuser";
    }
    TestDrive drive;
    // Takes away the owner's write bit alone; the folder still exists and can be listed, so this
    // reaches the writing check and not the one for a missing folder.
    std::filesystem::permissions(drive.root() / "tmp", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    ShellRun run(drive);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run.shell.run(), ExitReason::ConfigError);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("not writable"), std::string::npos);
    std::filesystem::permissions(drive.root() / "tmp", std::filesystem::perms::owner_all);
}

// The boot script loops for ever, so it is still loaded when the desktop is up. The pictures in
// between are sampled by actions that must be scheduled before startDesktop(), which runs the
// clock through the whole boot.
TEST(Boot, ShowsItsMessagesThenCoversThemAndLoadsTheBootScript) {
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file boot", "again", "goto again"});
    ShellRun run(drive);
    const DisplayDevice& display = run.shell.machine.display;
    // Startup ends at 3 s: "ok" shows from 3 s, "booting..." from 4 s, the box comes at 6 s.
    auto colourCount = [&](int x1, int y1, int x2, int y2, int colour) {
        // Both corners are included, so a range from 0 to 100 is 101 pixels wide.
        int count = 0;
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                count += display.getPixel(x, y) == colour;
            }
        }
        return count;
    };
    // No count can be -1, so an action that never ran fails the checks below instead of passing as
    // zero.
    int okWhite = -1, bootingWhite = -1, whiteAfterBox = -1, threeAfterBox = -1;
    run.host.scheduleAction(5, [&] {
        // Each rectangle fits its text at 8 pixels a character: "ok" takes 16 columns, 7 to 22,
        // and "booting..." takes 80, 7 to 86.
        okWhite = colourCount(7, 0, 22, 7, 15);
        bootingWhite = colourCount(7, 20, 86, 27, 15);
    });
    run.host.scheduleAction(7, [&] {
        whiteAfterBox = colourCount(0, 0, 639, 479, 15);
        threeAfterBox = colourCount(0, 0, 100, 40, 3);
    });
    run.startDesktop();

    EXPECT_GT(okWhite, 10);
    EXPECT_GT(bootingWhite, 40);
    EXPECT_EQ(whiteAfterBox, 0);
    EXPECT_EQ(threeAfterBox, 101 * 41);
    // The screen is black again; only the label of the desk's one icon, BOOT.BAS, shows.
    EXPECT_EQ(colourCount(0, 0, 639, 479, 0) + colourCount(16, 33, 80, 40, 15), 640 * 480);
    EXPECT_EQ(run.shell.snapshot().currentScript, 1);
    // The script is loaded but has not moved past its start: running it is left to the main loop's
    // passes.
    EXPECT_EQ(run.shell.snapshot().scripts[1].programCounter, 0);
    EXPECT_NEAR(run.host.now(), 8, 0.01);
    // The idle clock holds a time of day in seconds, 43200 being noon, and starts from the end of
    // the boot, so the 8 s spent booting do not count as idle time.
    EXPECT_NEAR(run.shell.snapshot().idleClock, 43200 + 8, 0.01);
    EXPECT_TRUE(run.shell.machine.mouse.visible());
}

TEST(Boot, WithoutABootScriptTheDesktopStartsEmpty) {
    TestDrive drive;
    ShellRun run(drive);
    run.startDesktop();
    EXPECT_EQ(run.shell.snapshot().currentScript, 0);
    EXPECT_EQ(run.shell.snapshot().scriptCount, 0);
}

TEST(Boot, ScreensaverValuesComeFromEntriesSixAndSeven) {
    struct Case {
        const char* enabled;
        const char* minutes;
        int16_t screensaverEnabled;
        int16_t idleSeconds;
    };
    const Case cases[] = {
        {"1", "5", 1, 300},       {" 1", "0.5", 1, 30},   {"0", "", 0, 0},
        {"1.4", "546", 1, 32760}, {"1", "600", 1, 32767}, {"1", "-1000", 1, -32768},
        {"0.5", "0.0125", 0, 1},  {"1.5", "0.025", 2, 2},
    };
    for (const Case& c : cases) {
        TestDrive drive;
        auto lines = defaultConfigLines();
        // The vector counts from 0, so entries six and seven are lines[5] and lines[6].
        lines[5] = c.enabled;
        lines[6] = c.minutes;
        drive.writeConfig(lines);
        ShellRun run(drive);
        run.startDesktop();
        EXPECT_EQ(run.shell.values.screensaverEnabled(), c.screensaverEnabled) << c.enabled;
        EXPECT_EQ(run.shell.values.idleSeconds(), c.idleSeconds) << c.minutes;
    }
}

// The waits notice the key without consuming it. It therefore ends the later ones too, leaving the
// clock below 1 s instead of at 8, and is still there for the first pass to read.
TEST(Boot, KeyDuringTheWaitsCutsThemShortAndReachesTheFirstPass) {
    TestDrive drive;
    ShellRun run(drive);
    run.host.scheduleKey(0.5, asciiKey('x'));
    run.startDesktop();
    EXPECT_LT(run.host.now(), 1);
    run.pass();
    EXPECT_EQ(run.shell.snapshot().lastKey, "x");
}

TEST(Boot, SkippedWaitsReachTheDesktopAtOnceOnTheSamePictureAsAKey) {
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file boot", "newwin 0 100 100 Hello", "print \"hi\""});
    ShellRun keyed(drive);
    keyed.host.scheduleKey(0, asciiKey('x'));
    keyed.startDesktop();
    ShellRun skipped(drive);
    // Has to be set before startDesktop(), which is where the waits happen.
    skipped.shell.settings.bootWaits = BootWaits::Skipped;
    skipped.startDesktop();
    EXPECT_LT(skipped.host.now(), 0.01);
    // Compares whole screens pixel by pixel, so skipping the waits must not skip anything that the
    // boot draws and leaves standing.
    EXPECT_EQ(skipped.shell.machine.display.pixels(), keyed.shell.machine.display.pixels());
    EXPECT_EQ(skipped.shell.snapshot().currentScript, 1);
    EXPECT_FALSE(skipped.shell.machine.input.keyPending());  // no key left for the desktop
}

TEST(Shell, HostStoppingTheRunKeepsTheState) {
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file boot", "again", "goto again"});
    ShellRun run(drive);
    // The looping script never ends by itself, so it is the host's 20 s limit that stops the run,
    // well after the boot. The script is still current and the graphics mode still set afterwards,
    // which lets a caller inspect the stopped shell.
    EXPECT_EQ(run.runFor(20), ExitReason::Stopped);
    EXPECT_EQ(run.shell.exitReason(), ExitReason::Stopped);
    EXPECT_EQ(run.shell.snapshot().currentScript, 1);
    EXPECT_EQ(run.shell.machine.display.displayMode(), DisplayMode::High16Colours);
}

}  // namespace
}  // namespace dovrin
