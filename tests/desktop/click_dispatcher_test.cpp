// Mouse clicks on the real shell: icons launch their files or open them in the viewer, title
// bars drag or close windows, client areas raise and focus them, the desktop takes the focus.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_drive.h"

namespace dovrin {
namespace {

using test::asciiKey;
using test::ShellRun;
using test::TestDrive;

constexpr char kEscape = 27;

// A click as the timeline makes it: move, press, release 0.05 s later.
void scheduleClick(ShellRun& run, double at, int16_t x, int16_t y, MouseButton button) {
    run.host.scheduleMouseMove(at, x, y);
    run.host.scheduleButton(at, button, true);
    run.host.scheduleButton(at + 0.05, button, false);
}

// The virtual time at which the desktop first shows on a drive: the same in every run.
double desktopSeconds(const TestDrive& drive) {
    ShellRun probe(drive);
    probe.startDesktop();
    return probe.host.now();
}

// A desk of `count` scripts E01.BAS, E02.BAS, ..., listed in that order, and no boot script.
void writeNumberedScripts(const TestDrive& drive, int count) {
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "desk/E%02d.BAS", i);
        drive.writeFile(name, std::string("' Vyro_file ") + name + "\r\n");
    }
}

int beeps(const ShellRun& run) {
    int count = 0;
    for (const ToneEvent& tone : run.host.tones()) {
        count += tone.frequencyHz == 800 ? 1 : 0;
    }
    return count;
}

TEST(ClickDispatcher, LeftClicksOnIconsLaunchTheirFiles) {
    struct Case {
        int16_t x;
        int16_t y;
        int files;
        const char* launched;  // "" for none
    };
    const std::vector<Case> cases = {
        {45, 75, 21, "E02.BAS"},    // second row of the first column
        {160, 10, 21, "E08.BAS"},   // the first icon of the second column
        {285, 385, 21, "E21.BAS"},  // the last box a left click tests
        {45, 430, 21, ""},          // below the seventh row
        {160, 10, 5, ""},           // a box with no entry behind it
        {405, 10, 28, ""},          // the fourth column does not answer
        {30, 15, 21, ""},           // the box is open: its left edge is outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        TestDrive drive;
        std::filesystem::remove(drive.root() / "desk/BOOT.BAS");
        writeNumberedScripts(drive, c.files);
        const double start = desktopSeconds(drive);
        ShellRun run(drive);
        scheduleClick(run, start + 1, c.x, c.y, MouseButton::Left);
        run.runFor(start + 5);
        EXPECT_EQ(beeps(run), 1);
        EXPECT_EQ(run.shell.snapshot().scripts[1].fileName, c.launched);
        EXPECT_EQ(run.shell.snapshot().currentScript, *c.launched != '\0' ? 1 : 0);
    }
}

// A long-named file added while the shell runs, sorted before the one an icon shows, gets a
// short name of its own: the old icon still launches its own file.
TEST(ClickDispatcher, AnIconKeepsItsFileWhenALongNamedFileIsAdded) {
    TestDrive drive;
    std::filesystem::remove(drive.root() / "desk/BOOT.BAS");
    drive.writeFile("desk/zebra long one.bas", "' Vyro_file one\r\nnewwin 0 10 10 One\r\n");
    const double start = desktopSeconds(drive);
    ShellRun run(drive);
    run.host.scheduleAction(start + 0.5, [&drive] {
        drive.writeFile("desk/zebra long a.bas", "' Vyro_file two\r\nnewwin 0 10 10 Two\r\n");
    });
    scheduleClick(run, start + 1, 45, 15, MouseButton::Left);
    run.runFor(start + 5);
    EXPECT_EQ(run.shell.snapshot().scripts[1].fileName, "ZEBRAL~1.BAS");
    EXPECT_EQ(run.shell.snapshot().scripts[1].lines[0], "' Vyro_file one");
}

TEST(ClickDispatcher, RightClicksOnIconsOfTheFirstTwoColumnsOpenTheViewer) {
    struct Case {
        int16_t x;
        int16_t y;
        const char* shown;  // the viewer's path row, "" when it does not open
    };
    const std::vector<Case> cases = {
        {45, 15, "file : C:\\\\desk\\E01.BAS"},
        {160, 75, "file : C:\\\\desk\\E09.BAS"},
        {285, 15, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        TestDrive drive;
        std::filesystem::remove(drive.root() / "desk/BOOT.BAS");
        writeNumberedScripts(drive, 21);
        const double start = desktopSeconds(drive);
        ShellRun run(drive);
        scheduleClick(run, start + 1, c.x, c.y, MouseButton::Right);
        std::string pathRow;
        run.host.scheduleAction(start + 3, [&] {
            pathRow = run.shell.machine.display.textCells()[2];
            pathRow.erase(pathRow.find_last_not_of(' ') + 1);
        });
        std::vector<uint8_t> desktop;
        run.host.scheduleAction(start + 0.5, [&] { desktop = run.shell.machine.display.pixels(); });
        run.host.scheduleKey(start + 4, asciiKey(kEscape));
        run.runFor(start + 9);
        EXPECT_EQ(pathRow, c.shown);
        // Escape on the viewer gives the desktop back; it does not end the shell.
        EXPECT_EQ(run.shell.exitReason(),
                  *c.shown != '\0' ? ExitReason::Stopped : ExitReason::Shutdown);
        if (*c.shown != '\0') {
            EXPECT_EQ(run.shell.machine.display.pixels(), desktop);
            EXPECT_EQ(run.shell.snapshot().scriptCount, 0);
        }
    }
}

// Two scripts with a window each: BOOT.BAS opens "A" at (10, 10), SECOND.BAS (the second
// icon) opens "B", which the cascade places at (150, 150); both then sleep.
class TwoWindows : public ::testing::Test {
protected:
    void SetUp() override {
        drive.writeBootScript({"' Vyro_file boot", "newwin 0 10 10 A", "sleep 1000"});
        drive.writeFile("desk/SECOND.BAS",
                        "' Vyro_file second\r\nnewwin 0 100 100 B\r\nsleep 1000\r\n");
        start = desktopSeconds(drive);
        run.emplace(drive);
        // The desktop takes the focus from window A, then the second icon is launched; the
        // icon test comes before the window under it.
        scheduleClick(*run, start + 1, 600, 400, MouseButton::Left);
        scheduleClick(*run, start + 3, 45, 75, MouseButton::Left);
    }

    WindowSnapshot window(int position) const {
        return run->shell.snapshot().windows[static_cast<std::size_t>(position)];
    }

    TestDrive drive;
    double start = 0;
    std::optional<ShellRun> run;
};

TEST_F(TwoWindows, ALaunchFromTheDesktopOpensTheSecondWindowOnTop) {
    run->runFor(start + 8);
    EXPECT_EQ(run->shell.snapshot().windowCount, 2);
    EXPECT_EQ(window(2).title, "B");
    EXPECT_EQ(run->shell.snapshot().focusedWindow, 2);
    EXPECT_EQ(run->shell.snapshot().currentScript, 2);
    // Two clicks, each a beep; the launch waited twice.
    EXPECT_EQ(beeps(*run), 2);
}

TEST_F(TwoWindows, ARightClickOnALowerTitleBandRaisesClosesAndEndsItsScript) {
    scheduleClick(*run, start + 8, 20, 20, MouseButton::Right);
    run->runFor(start + 12);
    EXPECT_EQ(run->shell.snapshot().windowCount, 1);
    EXPECT_EQ(window(1).title, "B");
    EXPECT_EQ(run->shell.snapshot().focusedWindow, 1);
    EXPECT_EQ(run->shell.snapshot().currentScript, 2);
    EXPECT_EQ(run->shell.snapshot().scriptCount, 1);
    EXPECT_EQ(run->shell.snapshot().scripts[1].lineCount, 0);
}

TEST_F(TwoWindows, ALeftClickOnALowerWindowRaisesAndFocusesIt) {
    scheduleClick(*run, start + 8, 20, 60, MouseButton::Left);
    run->runFor(start + 12);
    EXPECT_EQ(window(2).title, "A");
    EXPECT_EQ(window(1).title, "B");
    EXPECT_EQ(run->shell.snapshot().focusedWindow, 2);
    EXPECT_EQ(run->shell.snapshot().currentScript, 1);
}

TEST_F(TwoWindows, ALeftClickOnTheTitleBandDragsTheWindowUntilTheNextClick) {
    // Window B has the focus: its title band picks it up, the pointer carries it 60 pixels
    // right and 30 down, the next click drops it.
    ASSERT_EQ(window(2).left, 0);  // not yet opened
    scheduleClick(*run, start + 8, 200, 160, MouseButton::Left);
    run->host.scheduleMouseMove(start + 10, 260, 190);
    scheduleClick(*run, start + 11, 260, 190, MouseButton::Left);
    run->runFor(start + 15);
    EXPECT_EQ(window(2).title, "B");
    EXPECT_EQ(window(2).left, 210);
    EXPECT_EQ(window(2).top, 180);
    EXPECT_EQ(run->shell.snapshot().focusedWindow, 2);
}

TEST_F(TwoWindows, ALeftClickOnEmptyDesktopParksTheFocus) {
    scheduleClick(*run, start + 8, 600, 400, MouseButton::Left);
    run->runFor(start + 12);
    EXPECT_EQ(run->shell.snapshot().focusedWindow, 0);
    EXPECT_EQ(run->shell.snapshot().currentScript, 0);
    EXPECT_EQ(run->shell.snapshot().windowCount, 2);
}

}  // namespace
}  // namespace dovrin
