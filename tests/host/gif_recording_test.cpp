// The headless host's animation of a ball that moves at every retrace (faster than the GIF
// format's hundredths), with the pointer moving over it, from a moment of the run to its end,
// read back by Pillow and held against the host's own PNG dumps of the same run, one a
// hundredth (tests/host/scripts/gif_frames_check.py says what it checks).
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/program_run.h"
#include "support/test_drive.h"

namespace dovrin::test {
namespace {

// A Python that has Pillow, or "" (tools/install-deps installs python3-pil).
std::string pythonWithPillow() {
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        const std::string command = std::string(python) + " -c 'import PIL' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            return python;
        }
    }
    return "";
}

TEST(GifRecording, EveryFrameIsTheScreenOfItsTimeAndNoneIsShorterThanTwoHundredths) {
    const std::string python = pythonWithPillow();
    if (python.empty()) {
        GTEST_SKIP() << "no Python with Pillow (python3-pil): the recording is not read back";
    }
    TestDrive drive;
    // BOUNCE from the sample drive, booted: its ball moves after every vertical retrace.
    std::ifstream in(std::string(DOVRIN_SAMPLE_DRIVE) + "/desk/BOUNCE.BAS", std::ios::binary);
    std::ostringstream bounce;
    bounce << in.rdbuf();
    const std::string text = bounce.str();
    ASSERT_FALSE(text.empty());
    drive.writeFile("desk/BOOT.BAS", "' Vyro_file boot" + text.substr(text.find('\r')));

    // The boot script starts at 8 s; the animation from 8.5 s to the end at 10 s, as Shift+F12
    // would record it, and a dump every hundredth of it.
    constexpr int kLength = 150;
    std::ostringstream timeline;
    timeline << "wait 8.5\n";
    for (int hundredth = 0; hundredth < kLength; ++hundredth) {
        timeline << "png dumps/" << hundredth << ".png\n";
        if (hundredth % 7 == 0) {
            timeline << "move " << 3 * hundredth << " " << 100 + hundredth << "\n";
        }
        timeline << "wait 0.01\n";
    }
    TempFolder work;
    work.writeFile("run.timeline", timeline.str());
    work.makeFolder("dumps");
    const ProgramRun run =
        runProgram(work,
                   {"--drive", drive.root().string(), "--events", "run.timeline", "--pointer",
                    "--gif", "run.gif", "--gif-interval", "0.01", "--gif-from", "8.5"},
                   work.path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;

    const std::string check =
        python + " '" + DOVRIN_SOURCE_DIR + "/tests/host/scripts/gif_frames_check.py' '" +
        (work.path() / "run.gif").string() + "' '" + (work.path() / "dumps").string() + "' " +
        std::to_string(kLength) + " >'" + (work.path() / "check.txt").string() + "' 2>&1";
    const int status = std::system(check.c_str());
    EXPECT_EQ(status, 0) << work.readFile("check.txt");
}

// A run that ends before the animation was to begin still leaves a whole file: the screen at
// the end, shown for the shortest frame.
TEST(GifRecording, ARunThatEndsBeforeItsStartGivesTheLastScreen) {
    TestDrive drive;
    TempFolder work;
    const ProgramRun run = runProgram(work,
                                      {"--drive", drive.root().string(), "--max-time", "1", "--gif",
                                       "run.gif", "--gif-from", "5"},
                                      work.path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    int error = 0;
    GifFileType* gif = DGifOpenFileName((work.path() / "run.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 1);
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, 0, &control);
    EXPECT_EQ(control.DelayTime, 2);
    DGifCloseFile(gif, &error);
}

}  // namespace
}  // namespace dovrin::test
