// The window's picture coloured only where it changed is the picture composed whole, through
// drawn points, rows, a moving and hiding pointer, palette changes and a new mode, with one or
// several frames taken between two shows; and the runs it reports hold every changed pixel
// and little else.
#include "host/sdl/picture_changes.h"

#include <gtest/gtest.h>

#include <random>

#include "parts_support.h"

namespace dovrin {
namespace {

FrameCopy startFrame(int width, int height) {
    FrameCopy frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(static_cast<std::size_t>(width) * height, 1);
    for (std::size_t i = 0; i < frame.palette.size(); ++i) {
        frame.palette[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i * 7 % 64),
                            static_cast<uint8_t>(i * 13 % 64)};
    }
    return frame;
}

// True when every pixel where `before` and `after` differ lies in one of the runs.
bool runsHoldChanges(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after,
                     int width, const std::vector<RowRun>& runs) {
    std::vector<bool> covered(after.size(), false);
    for (const RowRun& run : runs) {
        for (int x = run.left; x <= run.right; ++x) {
            covered[static_cast<std::size_t>(run.y) * width + x] = true;
        }
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (before[i] != after[i] && !covered[i]) {
            return false;
        }
    }
    return true;
}

TEST(PictureChangesTest, ColouringTheChangesGivesTheWholePicture) {
    std::mt19937 random(18);
    FrameCopy frame = startFrame(64, 48);  // what the shell draws
    FrameCopy taken;                       // what the window host keeps of it
    PictureChanges changes;
    std::vector<uint32_t> picture;
    std::vector<uint32_t> whole;
    changes.take(viewOf(frame), taken);
    changes.update(taken, picture);
    EXPECT_TRUE(changes.whole());
    std::vector<uint32_t> shown = picture;
    for (int step = 0; step < 400; ++step) {
        const int what = static_cast<int>(random() % 10);
        if (what < 5) {  // points
            for (int i = 0; i < 5; ++i) {
                frame.pixels[random() % frame.pixels.size()] = static_cast<uint8_t>(random() % 16);
            }
        } else if (what == 5) {  // a row
            const std::size_t y = random() % static_cast<unsigned>(frame.height);
            std::fill_n(frame.pixels.begin() + static_cast<long>(y) * frame.width, frame.width,
                        static_cast<uint8_t>(random() % 16));
        } else if (what < 8) {  // the pointer moves, partly off the picture at times
            frame.pointerX = static_cast<int16_t>(static_cast<int>(random() % 80) - 10);
            frame.pointerY = static_cast<int16_t>(static_cast<int>(random() % 60) - 10);
        } else if (what == 8) {
            frame.pointerVisible = !frame.pointerVisible;
        } else if (step % 3 == 0) {  // a palette entry
            frame.palette[random() % 16][0] = static_cast<uint8_t>(random() % 64);
        }
        if (step == 200) {  // a new mode
            frame = startFrame(32, 20);
        }
        changes.take(viewOf(frame), taken);
        ASSERT_EQ(taken.pixels, frame.pixels) << "step " << step;
        if (random() % 3 == 0) {  // frames offered faster than the window shows them
            continue;
        }
        const std::vector<RowRun>& runs = changes.update(taken, picture);
        composePicture(frame, whole);
        ASSERT_EQ(picture, whole) << "step " << step;
        if (!changes.whole()) {
            EXPECT_TRUE(runsHoldChanges(shown, picture, frame.width, runs)) << "step " << step;
        }
        shown = picture;
    }
}

TEST(PictureChangesTest, AnUnchangedFrameChangesNothingAndForgettingChangesAll) {
    FrameCopy frame = startFrame(64, 8);
    frame.pointerVisible = true;
    FrameCopy taken;
    PictureChanges changes;
    std::vector<uint32_t> picture;
    changes.take(viewOf(frame), taken);
    changes.update(taken, picture);
    changes.take(viewOf(frame), taken);
    EXPECT_TRUE(changes.update(taken, picture).empty());
    EXPECT_FALSE(changes.whole());
    // Changes a few pixels apart are one run, changes far apart two, also when they came in
    // two frames; a pixel changed and changed back is drawn again.
    frame.pixels[3 * 64 + 25] = 9;
    frame.pixels[5 * 64 + 40] = 9;
    changes.take(viewOf(frame), taken);
    frame.pixels[3 * 64 + 29] = 9;
    frame.pixels[3 * 64 + 60] = 9;
    frame.pixels[5 * 64 + 40] = 1;
    changes.take(viewOf(frame), taken);
    const std::vector<RowRun> runs = changes.update(taken, picture);
    const auto runIs = [](const RowRun& run, int y, int left, int right) {
        return run.y == y && run.left == left && run.right == right;
    };
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runIs(runs[0], 3, 25, 29));
    EXPECT_TRUE(runIs(runs[1], 3, 60, 60));
    EXPECT_TRUE(runIs(runs[2], 5, 40, 40));
    changes.forget();
    EXPECT_EQ(changes.update(taken, picture).size(), 8u);
    EXPECT_TRUE(changes.whole());
}

}  // namespace
}  // namespace dovrin
