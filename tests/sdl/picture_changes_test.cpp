// The window's picture coloured only where it changed is the picture composed whole, through
// drawn points, rows, a moving and hiding pointer, palette changes and a new mode; and the
// runs it reports hold every changed pixel and little else.
#include "host/sdl/picture_changes.h"

#include <gtest/gtest.h>

#include <random>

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
    FrameCopy frame = startFrame(64, 48);
    PictureChanges changes;
    std::vector<uint32_t> picture;
    std::vector<uint32_t> whole;
    changes.update(frame, picture);
    EXPECT_TRUE(changes.whole());
    for (int step = 0; step < 400; ++step) {
        const std::vector<uint32_t> shown = picture;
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
        const std::vector<RowRun>& runs = changes.update(frame, picture);
        composePicture(frame, whole);
        ASSERT_EQ(picture, whole) << "step " << step;
        if (!changes.whole()) {
            EXPECT_TRUE(runsHoldChanges(shown, picture, frame.width, runs)) << "step " << step;
        }
    }
}

TEST(PictureChangesTest, AnUnchangedFrameChangesNothingAndForgettingChangesAll) {
    FrameCopy frame = startFrame(64, 8);
    frame.pointerVisible = true;
    PictureChanges changes;
    std::vector<uint32_t> picture;
    changes.update(frame, picture);
    EXPECT_TRUE(changes.update(frame, picture).empty());
    EXPECT_FALSE(changes.whole());
    // Changes a few pixels apart are one run, changes far apart two.
    for (int x : {25, 29, 60}) {
        frame.pixels[3 * 64 + x] = 9;
    }
    const std::vector<RowRun> runs = changes.update(frame, picture);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].y, 3);
    EXPECT_EQ(runs[0].left, 25);
    EXPECT_EQ(runs[0].right, 29);
    EXPECT_EQ(runs[1].left, 60);
    EXPECT_EQ(runs[1].right, 60);
    changes.forget();
    EXPECT_EQ(changes.update(frame, picture).size(), 8u);
    EXPECT_TRUE(changes.whole());
}

}  // namespace
}  // namespace dovrin
