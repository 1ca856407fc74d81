// "system": the darkened screen during its pause, then text mode, an empty tmp folder and
// the end of the shell.
#include <gtest/gtest.h>

#include "script/command_fixture.h"

namespace dovrin::test {
namespace {

using SystemTest = CommandTest;

TEST_F(SystemTest, DarkensEmptiesTmpAndEnds) {
    drive.writeFile("tmp/OLD.TMP", "left from before");
    start({"' Vyro_file bye", "newwin 1 10 10 grey", "system", "beep"});
    passes(2);
    ASSERT_FALSE(drive.tmpFiles().empty());

    // During the two-second pause every even row of the grey window is black.
    int litEvenRows = -1;
    int greyOddRows = -1;
    run->host.scheduleAction(run->host.now() + 1.0, [&] {
        litEvenRows = 0;
        greyOddRows = 0;
        for (int y = 40; y < 200; ++y) {
            const int colour = pixel(100, y);
            litEvenRows += (y % 2 == 0 && colour != 0) ? 1 : 0;
            greyOddRows += (y % 2 == 1 && colour == 7) ? 1 : 0;
        }
    });
    const double before = run->host.now();
    passes(1);

    EXPECT_EQ(litEvenRows, 0);
    EXPECT_EQ(greyOddRows, 80);
    EXPECT_GE(run->host.now() - before, 2.0);
    EXPECT_TRUE(shell().values.programEnded());
    EXPECT_EQ(display().displayMode(), DisplayMode::Text);
    // The block cursor of the message stays when the mode changes.
    EXPECT_TRUE(display().textCursorShape().visible);
    EXPECT_EQ(display().textCursorShape().firstScanLine, 0);
    EXPECT_EQ(display().textCursorShape().lastScanLine, 7);
    EXPECT_TRUE(drive.tmpFiles().empty());
    EXPECT_FALSE(shell().machine.mouse.visible());
    EXPECT_EQ(slot().programCounter, 2) << "nothing after system runs";
}

TEST_F(SystemTest, ShellEndsByItself) {
    drive.writeBootScript({"' Vyro_file bye", "system"});
    ShellRun whole(drive);
    EXPECT_EQ(whole.runFor(60), ExitReason::Shutdown);
    EXPECT_EQ(whole.shell.machine.display.displayMode(), DisplayMode::Text);
}

}  // namespace
}  // namespace dovrin::test
