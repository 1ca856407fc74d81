// Where window points land on the screen: scales 1-3, letterbox bars on either side, the
// 640x480 and 320x200 modes.
#include "host/sdl/view_geometry.h"

#include <gtest/gtest.h>

namespace dovrin {
namespace {

TEST(ViewGeometryTest, LetterboxKeepsFourByThreeAndCentres) {
    struct Case {
        int width, height;
        ViewRect view;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {1300, 960, {10, 0, 1280, 960}},  // bars left and right
        {640, 600, {0, 60, 640, 480}},    // bars top and bottom
        {1920, 1080, {240, 0, 1440, 1080}},
        {641, 480, {0, 0, 640, 480}},
        {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ViewRect view = letterboxRect(c.width, c.height);
        EXPECT_EQ(view.x, c.view.x) << c.width << "x" << c.height;
        EXPECT_EQ(view.y, c.view.y) << c.width << "x" << c.height;
        EXPECT_EQ(view.width, c.view.width) << c.width << "x" << c.height;
        EXPECT_EQ(view.height, c.view.height) << c.width << "x" << c.height;
    }
}

TEST(ViewGeometryTest, WindowPointsMapToThePixelUnderThem) {
    struct Case {
        int scale;
        int barX, barY;  // letterbox bar width on the left, height on the top
        int frameWidth, frameHeight;
        int windowX, windowY;
        int16_t screenX, screenY;
    };
    const Case cases[] = {
        // Mode 12 at scales 1-3, no bars.
        {1, 0, 0, 640, 480, 0, 0, 0, 0},
        {1, 0, 0, 640, 480, 639, 479, 639, 479},
        {2, 0, 0, 640, 480, 1, 1, 0, 0},
        {2, 0, 0, 640, 480, 2, 3, 1, 1},
        {2, 0, 0, 640, 480, 1279, 959, 639, 479},
        {3, 0, 0, 640, 480, 2, 5, 0, 1},
        {3, 0, 0, 640, 480, 300, 300, 100, 100},
        // Bars on the left and right.
        {2, 100, 0, 640, 480, 100, 0, 0, 0},
        {2, 100, 0, 640, 480, 99, 10, 0, 5},      // in the left bar: the left edge
        {2, 100, 0, 640, 480, 1381, 10, 639, 5},  // in the right bar: the right edge
        {3, 40, 0, 640, 480, 40 + 3 * 17 + 2, 3 * 9, 17, 9},
        // Bars on the top and bottom.
        {1, 0, 50, 640, 480, 10, 49, 10, 0},
        {1, 0, 50, 640, 480, 10, 50, 10, 0},
        {1, 0, 50, 640, 480, 10, 50 + 479, 10, 479},
        {2, 0, 30, 640, 480, 5, 30 + 961, 2, 479},
        // Mode 13: 320x200 over the same 4:3 area, 2 window pixels a column and 2.4 a row.
        {1, 0, 0, 320, 200, 639, 479, 319, 199},
        {1, 0, 0, 320, 200, 3, 11, 1, 4},
        {1, 0, 0, 320, 200, 3, 12, 1, 5},
        {2, 0, 0, 320, 200, 4, 5, 1, 1},
        {2, 0, 0, 320, 200, 3, 4, 0, 0},
        {3, 0, 0, 320, 200, 1919, 1439, 319, 199},
        {3, 0, 0, 320, 200, 6, 7, 1, 0},
        {3, 0, 0, 320, 200, 6, 8, 1, 1},
        {2, 100, 0, 320, 200, 100 + 7, 0, 1, 0},
        {2, 100, 0, 320, 200, 50, 959, 0, 199},
        {3, 0, 60, 320, 200, 0, 59, 0, 0},
        {3, 0, 60, 320, 200, 0, 60 + 1440, 0, 199},
    };
    for (const Case& c : cases) {
        const int width = 640 * c.scale;
        const int height = 480 * c.scale;
        const ViewRect view = letterboxRect(width + 2 * c.barX, height + 2 * c.barY);
        ASSERT_EQ(view.x, c.barX);
        ASSERT_EQ(view.y, c.barY);
        ASSERT_EQ(view.width, width);
        const ScreenPoint point =
            windowToScreen(c.windowX, c.windowY, view, c.frameWidth, c.frameHeight);
        EXPECT_EQ(point.x, c.screenX) << "scale " << c.scale << " at " << c.windowX << ","
                                      << c.windowY << " in " << c.frameWidth;
        EXPECT_EQ(point.y, c.screenY) << "scale " << c.scale << " at " << c.windowX << ","
                                      << c.windowY << " in " << c.frameWidth;
    }
}

TEST(ViewGeometryTest, LargestWholeScaleFitsTheUsableArea) {
    EXPECT_EQ(largestWholeScale(1920, 1016), 2);
    EXPECT_EQ(largestWholeScale(1280, 960), 2);
    EXPECT_EQ(largestWholeScale(1279, 960), 1);
    EXPECT_EQ(largestWholeScale(3840, 2100), 4);
    EXPECT_EQ(largestWholeScale(800, 400), 1);  // too small for 1x: still 1
}

}  // namespace
}  // namespace dovrin
