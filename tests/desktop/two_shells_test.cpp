// Shells keep all their state to themselves: two of them, run turn about in one process, end
// exactly as each one does alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_drive.h"

namespace dovrin::test {
namespace {

// What two runs are compared by: the picture, the window and script numbers, and the names left in
// tmp.
struct EndState {
    std::vector<uint8_t> pixels;
    int16_t windowCount = 0;
    int16_t currentScript = 0;
    std::vector<std::string> tmpFiles;
};

// Everything is held by value, so the result outlives the shell and the drive, which runAlone()
// destroys on return.
EndState endStateOf(const ShellRun& run, const TestDrive& drive) {
    const ShellSnapshot shot = run.shell.snapshot();
    return {run.shell.machine.display.pixels(), shot.windowCount, shot.currentScript,
            drive.tmpFiles()};
}

// The two scripts differ in window count, two against one, and in what they draw, so state leaking
// between the shells would show.
const std::vector<std::string> kFirstScript = {"' Vyro_file first", "newwin 0 10 10 First",
                                               "print \"one\"", "newwin 0 30 30 Again"};
const std::vector<std::string> kSecondScript = {"' Vyro_file second", "newwin 2 200 150 Second",
                                                "pset 40 40 14"};

// Each turn lasts 3 / 30 = 0.1 s, so the turns add up to the time a shell gets alone.
constexpr double kRunSeconds = 3;
constexpr int kTurns = 30;

EndState runAlone(const std::vector<std::string>& script) {
    TestDrive drive;
    drive.writeBootScript(script);
    ShellRun run(drive);
    run.startDesktop();
    run.runPassesFor(kRunSeconds);
    return endStateOf(run, drive);
}

void expectSame(const EndState& actual, const EndState& expected) {
    EXPECT_EQ(actual.pixels, expected.pixels);
    EXPECT_EQ(actual.windowCount, expected.windowCount);
    EXPECT_EQ(actual.currentScript, expected.currentScript);
    EXPECT_EQ(actual.tmpFiles, expected.tmpFiles);
}

TEST(TwoShells, RunTurnAboutEachEndsAsItDoesAlone) {
    const EndState firstAlone = runAlone(kFirstScript);
    const EndState secondAlone = runAlone(kSecondScript);
    // If the scripts failed to open their windows, or both ended on the same picture, the
    // comparisons below would prove nothing, so the test stops here.
    ASSERT_EQ(firstAlone.windowCount, 2);
    ASSERT_EQ(secondAlone.windowCount, 1);
    ASSERT_NE(firstAlone.pixels, secondAlone.pixels);

    // Each shell has its own drive, as both need a boot script and leave files in tmp.
    TestDrive firstDrive;
    firstDrive.writeBootScript(kFirstScript);
    TestDrive secondDrive;
    secondDrive.writeBootScript(kSecondScript);
    ShellRun first(firstDrive);
    ShellRun second(secondDrive);
    // Both shells are up before either makes a pass, so they are alive together for the whole run.
    first.startDesktop();
    second.startDesktop();
    for (int turn = 0; turn < kTurns; ++turn) {
        first.runPassesFor(kRunSeconds / kTurns);
        second.runPassesFor(kRunSeconds / kTurns);
    }
    expectSame(endStateOf(first, firstDrive), firstAlone);
    expectSame(endStateOf(second, secondDrive), secondAlone);
}

}  // namespace
}  // namespace dovrin::test
