// The whole-screen save and restore through the six chunk files.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "machine/machine.h"
#include "support/test_drive.h"
#include "windows/window_manager.h"

namespace dovrin {
namespace {

using test::TestDrive;

// Checks that a screen saved to disk comes back pixel for pixel, in a 640 x 480 and in a smaller
// 16-colour mode, and how the restore copes with used-up file handles or a lost chunk. The tests
// set the mode first, because the pattern takes its size from the display, then save, disturb the
// screen, the files or the handles, and restore.
class WholeScreen : public ::testing::Test {
protected:
    void fillPattern() {
        DisplayDevice& display = machine.display;
        for (int y = 0; y < display.height(); ++y) {
            for (int x = 0; x < display.width(); ++x) {
                display.setPixel(x, y, (x * 3 + y * 5) % 16);
            }
        }
        // The seams that belong to two chunks each.
        display.drawLine(319, 0, 319, 479, 12);
        display.drawLine(0, 199, 639, 199, 13);
        display.drawLine(0, 398, 639, 398, 14);
    }

    // Members are built in this order and destroyed in reverse: the machine needs the drive's root
    // and the host, the window manager needs the machine and the values.
    TestDrive drive;
    HeadlessHost host;
    Machine machine{host, drive.root()};
    SharedValues values;
    WindowManager windows{machine, values};
};

TEST_F(WholeScreen, RestoreGivesBackEveryPixelInMode12) {
    machine.display.setDisplayMode(DisplayMode::High16Colours);
    fillPattern();
    const std::vector<uint8_t> before = machine.display.pixels();
    ASSERT_TRUE(windows.saveWholeScreen());
    EXPECT_EQ(drive.tmpFiles(), (std::vector<std::string>{"scr1.tmp", "scr2.tmp", "scr3.tmp",
                                                          "scr4.tmp", "scr5.tmp", "scr6.tmp"}));
    for (int n = 1; n <= 6; ++n) {
        const auto name = "scr" + std::to_string(n) + ".tmp";
        EXPECT_EQ(std::filesystem::file_size(drive.root() / "tmp" / name), 32975u) << name;
    }
    EXPECT_EQ(windows.frontBuffer.elements(), 1u);

    // One flat colour, so that a restore that did nothing would fail the comparison below.
    machine.display.fillBox(0, 0, 639, 479, 5);
    ASSERT_TRUE(windows.restoreWholeScreen());
    EXPECT_EQ(machine.display.pixels(), before);
    EXPECT_EQ(windows.backBuffer.elements(), 1u);
}

TEST_F(WholeScreen, SmallerScreenOfMode7IsSavedAndRestored) {
    machine.display.setDisplayMode(DisplayMode::Low16Colours);
    fillPattern();
    const std::vector<uint8_t> before = machine.display.pixels();
    EXPECT_TRUE(windows.saveWholeScreen());
    machine.display.clearScreen();
    EXPECT_TRUE(windows.restoreWholeScreen());
    EXPECT_EQ(machine.display.pixels(), before);
}

TEST_F(WholeScreen, RestoreClosesEveryOpenFileFirst) {
    machine.display.setDisplayMode(DisplayMode::High16Colours);
    ASSERT_TRUE(windows.saveWholeScreen());
    // Uses up the file handles; openBinaryFile gives 0 once none is left. The restore has to free
    // them before it can read its chunks, and the last open shows that they are free afterwards.
    for (int n = 0; n < DosServices::kMaxOpenFiles; ++n) {
        ASSERT_NE(machine.dos.openBinaryFile("C:\\\\tmp\\open" + std::to_string(n)), 0);
    }
    ASSERT_EQ(machine.dos.openBinaryFile("C:\\\\tmp\\one.too"), 0);
    EXPECT_TRUE(windows.restoreWholeScreen());
    EXPECT_NE(machine.dos.openBinaryFile("C:\\\\tmp\\one.too"), 0);
}

TEST_F(WholeScreen, MissingChunkIsReportedAndTheOthersComeBack) {
    machine.display.setDisplayMode(DisplayMode::High16Colours);
    fillPattern();
    const std::vector<uint8_t> before = machine.display.pixels();
    ASSERT_TRUE(windows.saveWholeScreen());
    std::filesystem::remove(drive.root() / "tmp" / "scr1.tmp");
    machine.display.fillBox(0, 0, 639, 479, 5);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(windows.restoreWholeScreen());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("scr1.tmp"), std::string::npos);
    // (100, 100) lies in the first chunk and keeps the fill colour 5, where the pattern had (300 +
    // 500) % 16 = 0. (500, 400) lies in another chunk and returns to (1500 + 2000) % 16 = 12.
    EXPECT_EQ(machine.display.getPixel(100, 100), 5);
    EXPECT_EQ(machine.display.getPixel(500, 400), before[400 * 640 + 500]);
}

}  // namespace
}  // namespace dovrin
