// The screen dump of dovrin-headless follows the display mode the run ends in: the text screen
// drawn with the tall font, the 320 x 200 modes and the 640 x 480 desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/program_run.h"
#include "support/test_drive.h"

namespace dovrin::test {
namespace {

// Runs the program on the drive with the timeline and returns its exit status; the frame goes
// to frame.pgm in `out`.
int runWithFrame(const TestDrive& drive, const TempFolder& out, const std::string& timeline,
                 const std::vector<std::string>& options) {
    drive.writeFile("events.txt", timeline);
    std::vector<std::string> arguments = {"--drive",  drive.root().string(),
                                          "--events", (drive.root() / "events.txt").string(),
                                          "--frame",  (out.path() / "frame.pgm").string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return runProgram(out, arguments).exitStatus;
}

TEST(FrameSize, FrameHasTheSizeOfTheModeTheRunEndsIn) {
    struct Case {
        const char* what;
        const char* mode;  // entry 1 of dovrin.ini
        const char* timeline;
        std::vector<std::string> options;
        int exitStatus;
        int width;
        int height;
    };
    const std::vector<Case> cases = {
        {"desktop in mode 12", "12", "wait 10\n", {}, 0, 640, 480},
        {"desktop in mode 13", "13", "wait 10\n", {}, 0, 320, 200},
        {"after Escape on the desktop", "12", "wait 10\nkey ESC\nwait 5\n", {}, 0, 320, 200},
        {"no mouse, waiting for a key", "12", "wait 5\n", {"--no-mouse"}, 0, 640, 400},
    };
    for (const Case& c : cases) {
        TestDrive drive;
        TempFolder out;
        auto lines = defaultConfigLines();
        lines[0] = c.mode;
        drive.writeConfig(lines);
        EXPECT_EQ(runWithFrame(drive, out, c.timeline, c.options), c.exitStatus) << c.what;
        const std::string frame = out.readFile("frame.pgm");
        const std::string header =
            "P5\n" + std::to_string(c.width) + " " + std::to_string(c.height) + "\n255\n";
        ASSERT_GE(frame.size(), header.size()) << c.what;
        EXPECT_EQ(frame.substr(0, header.size()), header) << c.what;
        EXPECT_EQ(frame.size(), header.size() + static_cast<std::size_t>(c.width * c.height))
            << c.what;
    }
}

// In text mode each cell is drawn 8 x 16 from the tall font: the no-mouse message on row 2
// lies in pixel rows 16 to 31 and nowhere else, white on black.
TEST(FrameSize, TextScreenCellsAreEightBySixteen) {
    TestDrive drive;
    TempFolder out;
    ASSERT_EQ(runWithFrame(drive, out, "wait 5\n", {"--no-mouse"}), 0);
    const std::string frame = out.readFile("frame.pgm");
    const std::string header = "P5\n640 400\n255\n";
    ASSERT_EQ(frame.size(), header.size() + 640u * 400u);
    const std::string pixels = frame.substr(header.size());
    const std::size_t messageLength = std::string("mouse not found,exiting...").size();
    int litInRowTwo = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint8_t colour =
                static_cast<uint8_t>(pixels[static_cast<std::size_t>(y * 640 + x)]);
            ASSERT_TRUE(colour == 0 || colour == 15) << x << "," << y;
            if (colour == 0) {
                continue;
            }
            // Row 1 holds "initialization....", row 2 the message; nothing lies further down
            // or to the right of the longer line.
            ASSERT_LT(y, 32) << x;
            ASSERT_LT(x, static_cast<int>(8 * messageLength)) << y;
            litInRowTwo += y >= 16 ? 1 : 0;
        }
    }
    EXPECT_GT(litInRowTwo, 0);
}

}  // namespace
}  // namespace dovrin::test
