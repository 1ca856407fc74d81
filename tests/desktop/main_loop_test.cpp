// The desktop's main loop on the headless host: Escape on the desktop and on a window, Tab
// and other keys, the screensaver and the shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/test_drive.h"

namespace dovrin {
namespace {

using test::asciiKey;
using test::defaultConfigLines;
using test::ShellRun;
using test::TestDrive;

constexpr char kEscape = 27;
constexpr char kTab = 9;

// A boot script that keeps running for ever, so slot 1 stays loaded.
const std::vector<std::string> kLoopingScript = {"' Vyro_file boot", "again", "goto again"};

// Runs passes for the given virtual seconds and returns every key a pass left in lastKey.
std::vector<std::string> keysSeen(ShellRun& run, double seconds) {
    // Only passes move the virtual clock here, since this loop never lets the shell wait. It stops
    // early once the program has ended. A key is listed once only because lastKey is empty again
    // after the next pass; the Escape test, which expects a single entry, depends on that.
    std::vector<std::string> keys;
    const double end = run.host.now() + seconds;
    while (run.host.now() <= end && !run.shell.values.programEnded()) {
        run.pass();
        if (!run.shell.snapshot().lastKey.empty()) {
            keys.push_back(run.shell.snapshot().lastKey);
        }
    }
    return keys;
}

void writeScreensaverConfig(const TestDrive& drive, const char* mode, const char* minutes) {
    auto lines = defaultConfigLines();
    lines[0] = mode;
    lines[5] = "1";
    lines[6] = minutes;
    drive.writeConfig(lines);
}

int countNonZero(const DisplayDevice& display) {
    return static_cast<int>(std::count_if(display.pixels().begin(), display.pixels().end(),
                                          [](uint8_t p) { return p != 0; }));
}

TEST(MainLoop, EscapeOnTheDesktopShutsDownAndEmptiesTmp) {
    TestDrive drive;
    drive.writeBootScript(kLoopingScript);
    // With a file already in tmp, the check at the end cannot pass merely because the run wrote
    // nothing there.
    drive.writeFile("tmp/back 1", "old");
    ShellRun run(drive);
    const DisplayDevice& display = run.shell.machine.display;
    // The times here count from the start of the host, not from the end of the boot. The whole
    // screen gets colour 5 a second before Escape, so a darkened row can be told from one left
    // alone.
    run.host.scheduleAction(9, [&] { run.shell.machine.display.fillBox(0, 0, 639, 479, 5); });
    run.host.scheduleKey(10, asciiKey(kEscape));
    bool evenRowsDark = false;
    bool oddRowsKept = false;
    // Sampled at 11, between Escape at 10 and the end of the run at about 12, while the dark rows
    // are still on show. Both flags start false, so the test also fails if this action never runs.
    run.host.scheduleAction(11, [&] {
        evenRowsDark = display.getPixel(0, 0) == 0 && display.getPixel(639, 478) == 0 &&
                       display.getPixel(320, 240) == 0;
        oddRowsKept = display.getPixel(0, 1) == 5 && display.getPixel(639, 479) == 5;
    });

    EXPECT_EQ(run.runFor(60), ExitReason::Shutdown);
    EXPECT_TRUE(evenRowsDark);
    EXPECT_TRUE(oddRowsKept);
    EXPECT_GE(run.host.now(), 12);  // the two-second wait after the dark rows
    EXPECT_LT(run.host.now(), 12.1);
    EXPECT_TRUE(drive.tmpFiles().empty());
    EXPECT_EQ(display.displayMode(), DisplayMode::Low16Colours);
    EXPECT_TRUE(run.shell.values.programEnded());
    EXPECT_EQ(run.shell.snapshot().scriptCount, 1);  // loaded scripts are simply dropped
}

// The "beep" after "system" is the witness: a tone in the host's list would mean that the script
// ran on. Unlike Escape on the desktop, this way out leaves the display in text mode.
TEST(MainLoop, SystemStatementEndsTheRunAsAShutdown) {
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file boot", "newwin 0 10 10 Bye", "system", "beep"});
    ShellRun run(drive);
    EXPECT_EQ(run.runFor(60), ExitReason::Shutdown);
    EXPECT_EQ(run.shell.exitReason(), ExitReason::Shutdown);
    EXPECT_TRUE(drive.tmpFiles().empty());
    EXPECT_EQ(run.shell.machine.display.displayMode(), DisplayMode::Text);
    EXPECT_LT(run.host.now(), 15);          // the loop stopped at once
    EXPECT_TRUE(run.host.tones().empty());  // nothing after "system" ran
}

TEST(MainLoop, EscapeOnAWindowClosesItAndFreesTheCurrentScript) {
    TestDrive drive;
    drive.writeBootScript(kLoopingScript);
    ShellRun run(drive);
    run.startDesktop();
    ASSERT_EQ(run.shell.snapshot().currentScript, 1);
    // Taken before the windows open, so the comparison at the end shows that closing both brought
    // back what they covered.
    const std::vector<uint8_t> desktop = run.shell.machine.display.pixels();
    WindowManager& windows = run.shell.windows;
    windows.openWindow(WindowKind::Text, 10, 10, 320, 200, "One", 1);
    windows.openWindow(WindowKind::Text, 10, 10, 320, 200, "Two", 1);
    const double now = run.host.now();
    run.host.scheduleKey(now + 1, asciiKey(kEscape));
    run.host.scheduleKey(now + 2, asciiKey(kEscape));

    // Runs to now + 1.5, past the first Escape at now + 1 but short of the second at now + 2, so
    // the state between the two can be checked. The next call runs on for a second and takes in
    // the second one.
    const std::vector<std::string> first = keysSeen(run, 1.5);
    EXPECT_EQ(first, std::vector<std::string>{"\x1b"});  // scripts see Escape
    EXPECT_EQ(run.shell.snapshot().windowCount, 1);
    EXPECT_EQ(run.shell.snapshot().focusedWindow, 1);
    EXPECT_EQ(run.shell.snapshot().currentScript, 0);
    EXPECT_EQ(run.shell.snapshot().scriptCount, 0);
    EXPECT_EQ(run.shell.snapshot().scripts[1].lineCount, 0);
    // The idle clock holds the moment of the Escape: 43200 plus the host's virtual seconds.
    EXPECT_NEAR(run.shell.snapshot().idleClock, 43200 + now + 1, 0.01);

    // With no current script the next Escape closes the window and frees nothing.
    keysSeen(run, 1);
    EXPECT_EQ(run.shell.snapshot().windowCount, 0);
    EXPECT_EQ(run.shell.snapshot().focusedWindow, 0);
    EXPECT_EQ(run.shell.snapshot().currentScript, 0);
    EXPECT_EQ(run.shell.snapshot().scriptCount, 0);
    EXPECT_FALSE(run.shell.values.programEnded());
    EXPECT_EQ(run.shell.machine.display.pixels(), desktop);
}

TEST(MainLoop, TabIsNeverPassedOnAndOtherKeysRestartTheIdleClock) {
    struct Case {
        char key;
        bool seen;
        bool restartsIdleClock;
    };
    const Case cases[] = {{kTab, false, false}, {'x', true, true}, {'\r', true, true}};
    for (const Case& c : cases) {
        // Each case gets its own drive and shell, so no key or clock value carries over from the
        // case before.
        TestDrive drive;
        ShellRun run(drive);
        run.startDesktop();
        // Compared exactly below: for Tab the clock must still hold this very value, five seconds
        // later.
        const float bootClock = run.shell.snapshot().idleClock;
        run.host.scheduleKey(run.host.now() + 5, asciiKey(c.key));
        const std::vector<std::string> keys = keysSeen(run, 6);
        EXPECT_EQ(keys.size(), c.seen ? 1u : 0u) << int(c.key);
        EXPECT_EQ(run.shell.snapshot().idleClock != bootClock, c.restartsIdleClock) << int(c.key);
        EXPECT_EQ(run.shell.snapshot().fullScreenActive, 0);
    }
}

TEST(Screensaver, StartsAfterTheIdleTimeAndItsKeyIsConsumed) {
    TestDrive drive;
    writeScreensaverConfig(drive, "12", "0.05");  // 3 seconds
    ShellRun run(drive);
    run.startDesktop();
    DisplayDevice& display = run.shell.machine.display;
    // Drawn straight to the display, so the final comparison covers pixels that redrawing the
    // desktop alone would not bring back.
    display.fillBox(10, 10, 50, 50, 4);
    const std::vector<uint8_t> before = display.pixels();
    const double start = run.host.now();
    int changedPixels = -1;
    std::vector<std::string> chunks;
    // changedPixels first holds the count just before the 3-second deadline; the action at 10
    // seconds turns it into the gain in non-zero pixels while the screensaver runs.
    run.host.scheduleAction(start + 2.9, [&] { changedPixels = countNonZero(display); });
    run.host.scheduleAction(start + 10, [&] {
        chunks = drive.tmpFiles();
        changedPixels = countNonZero(display) - changedPixels;
    });
    run.host.scheduleKey(start + 12, asciiKey('q'));

    // The run must end before the screensaver is due again: the key at 12 restarts the idle time,
    // so the next start would be at 15, and this stops at 14.
    const std::vector<std::string> keys = keysSeen(run, 14);
    EXPECT_TRUE(keys.empty());  // 'q' ended the screensaver and went no further
    EXPECT_GT(changedPixels, 1000);
    EXPECT_EQ(chunks.size(), 6u);
    EXPECT_EQ(display.pixels(), before);
    EXPECT_FALSE(run.shell.machine.keyboard.keyPending());
    EXPECT_NEAR(run.shell.snapshot().idleClock, 43200 + start + 12, 0.01);
    EXPECT_TRUE(run.shell.machine.mouse.visible());
}

TEST(Screensaver, StaysOffWhenDisabledOrAWindowHasTheFocus) {
    {
        TestDrive drive;
        auto lines = defaultConfigLines();
        // With no idle time to wait for, only the switch can keep the screensaver from starting.
        lines[6] = "0";
        drive.writeConfig(lines);  // screensaver off, no idle time
        ShellRun run(drive);
        run.startDesktop();
        keysSeen(run, 5);
        EXPECT_TRUE(drive.tmpFiles().empty());
    }
    {
        TestDrive drive;
        // Here the switch is on and the idle time is zero, so only the focused window holds the
        // screensaver off. The tmp files tell: the window's own two are there and no screensaver
        // chunk is.
        writeScreensaverConfig(drive, "12", "0");
        ShellRun run(drive);
        run.startDesktop();
        run.shell.windows.openWindow(WindowKind::Panel, 10, 10, 320, 200, "W", 1);
        keysSeen(run, 5);
        EXPECT_EQ(drive.tmpFiles(), (std::vector<std::string>{"back 1", "front 1"}));
    }
}

TEST(Screensaver, MouseMovementRestartsTheIdleClock) {
    TestDrive drive;
    writeScreensaverConfig(drive, "12", "0.05");
    ShellRun run(drive);
    run.startDesktop();
    const double start = run.host.now();
    // Moves come at 1 to 9 seconds, each to a new x and well within the 3-second limit. After the
    // last one the deadline is 12, beyond the end of the run at 10.
    for (double t = 1; t < 10; t += 1) {
        run.host.scheduleMouseMove(start + t, static_cast<int16_t>(10 * t), 20);
    }
    keysSeen(run, 10);
    EXPECT_TRUE(drive.tmpFiles().empty());
    EXPECT_NEAR(run.shell.snapshot().idleClock, 43200 + start + 9, 0.01);
}

TEST(Screensaver, ChunkThatCannotBeWrittenKeepsTheScreenAsItIs) {
    TestDrive drive;
    writeScreensaverConfig(drive, "12", "0.05");
    // A directory with the chunk's name stands in the way, so opening that file for writing fails.
    std::filesystem::create_directory(drive.root() / "tmp" / "scr3.tmp");
    ShellRun run(drive);
    run.startDesktop();
    DisplayDevice& display = run.shell.machine.display;
    display.fillBox(0, 0, 639, 479, 6);
    const std::vector<uint8_t> before = display.pixels();
    ::testing::internal::CaptureStderr();
    keysSeen(run, 5);
    // The failure is reported by file name, and the picture stays, since a screen that was not
    // saved in full could not be put back.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("scr3.tmp"), std::string::npos);
    EXPECT_EQ(display.pixels(), before);
    EXPECT_TRUE(run.shell.machine.mouse.visible());
}

TEST(Screensaver, RunsAndRestoresInMode7) {
    TestDrive drive;
    writeScreensaverConfig(drive, "7", "0.05");
    ShellRun run(drive);
    run.startDesktop();
    DisplayDevice& display = run.shell.machine.display;
    // The box below fills the screen only at 320 by 200, so the test stops here in any other mode.
    ASSERT_EQ(display.displayMode(), DisplayMode::Low16Colours);
    display.fillBox(0, 0, 319, 199, 9);
    const std::vector<uint8_t> before = display.pixels();
    run.host.scheduleKey(run.host.now() + 6, asciiKey('q'));
    ::testing::internal::CaptureStderr();
    keysSeen(run, 7);
    // Nothing on stderr means that no chunk failed to be written in this smaller mode; the six
    // files are still in tmp after the key has ended the screensaver.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(drive.tmpFiles().size(), 6u);
    EXPECT_EQ(display.pixels(), before);
}

}  // namespace
}  // namespace dovrin
