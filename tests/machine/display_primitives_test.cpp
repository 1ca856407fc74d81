// Pixels, lines, boxes, circles and the flood fill, with clipping and coordinates far beyond
// the screen.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <utility>

#include "display_fixture.h"

namespace dovrin::test {
namespace {

using Points = std::set<std::pair<int, int>>;

// Adds two helpers to the shared display fixture. One reads the screen back into a set, so that
// two drawings can be compared pixel for pixel whatever order they were drawn in; the other uses
// that set to compare a clipped shape with the same shape drawn whole. Both look only at colours
// on the screen, so a test that draws more than once clears the screen in between, or pixels of
// the earlier shape would be counted with the later one.
class DisplayPrimitives : public DisplayFixture {
protected:
    Points pointsOf(int colour) const {
        Points points;
        for (int y = 0; y < display.height(); ++y) {
            for (int x = 0; x < display.width(); ++x) {
                if (display.getPixel(x, y) == colour) {
                    points.emplace(x, y);
                }
            }
        }
        return points;
    }

    // Draws a shape twice: shifted so that it lies wholly on the screen, then in place. The
    // clipped drawing must show exactly the pixels of the whole one that fall on the screen.
    void expectClippedLikeWhole(const std::function<void(int, int)>& drawShifted, int shiftX,
                                int shiftY) {
        // The screen is cleared before each of the two drawings because the comparison gathers
        // every pixel of colour 15. For the same reason the callback has to draw in that colour.
        display.clearScreen();
        drawShifted(shiftX, shiftY);
        Points expected;
        // Moves each pixel of the whole drawing back to its real place and drops those that land
        // off the screen. With a shift of 60, a pixel drawn at x = 60 goes back to 0 and is kept,
        // while one at x = 59 goes back to -1 and is dropped.
        for (auto [x, y] : pointsOf(15)) {
            const int placedX = x - shiftX;
            const int placedY = y - shiftY;
            if (placedX >= 0 && placedY >= 0 && placedX < display.width() &&
                placedY < display.height()) {
                expected.emplace(placedX, placedY);
            }
        }
        display.clearScreen();
        drawShifted(0, 0);
        // Without this check a shape that drew nothing either time would pass as equal.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(pointsOf(15), expected);
    }
};

TEST_F(DisplayPrimitives, SetPixelRoundsHalvesToEvenAndIgnoresOffScreenPoints) {
    struct Case {
        double x, y;
        bool drawn;
        // Read only when drawn is true; the rows for ignored points just hold zeros here.
        int expectedX, expectedY;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rounding comes before the screen test: -0.4 becomes 0 and is drawn, but 639.5 and 479.5 go
    // to the even neighbours 640 and 480, just outside. The huge values and NaN have no int
    // equivalent, and converting them in C++ is undefined, so they have to be turned away while
    // still doubles.
    const Case cases[] = {
        {10.5, 3, true, 10, 3},   {11.5, 3, true, 12, 3},         {2.4, 7.6, true, 2, 8},
        {-0.4, 0, true, 0, 0},    {639.4, 479.4, true, 639, 479}, {-0.6, 0, false, 0, 0},
        {639.5, 0, false, 0, 0},  {0, 479.5, false, 0, 0},        {1e300, 5, false, 0, 0},
        {5, -1e300, false, 0, 0}, {nan, 5, false, 0, 0},
    };
    for (const Case& c : cases) {
        display.clearScreen();
        display.setPixel(c.x, c.y, 9);
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
        // Counts over the whole screen, so an ignored point that was clamped or wrapped to some
        // other pixel is noticed too.
        EXPECT_EQ(countColour(9), c.drawn ? 1 : 0);
        if (c.drawn) {
            EXPECT_EQ(display.getPixel(c.expectedX, c.expectedY), 9);
        }
    }
}

TEST_F(DisplayPrimitives, ColourNumbersKeepTheBitsOfTheMode) {
    // Sixteen colours keep the low four bits: 17 is binary 10001 and leaves 1, and -1 has every
    // bit set and leaves 15. With 256 colours eight bits stay, so 17 is unchanged and 456 leaves
    // 200.
    display.setPixel(0, 0, 17);
    display.setPixel(1, 0, -1);
    EXPECT_EQ(display.getPixel(0, 0), 1);
    EXPECT_EQ(display.getPixel(1, 0), 15);
    display.setDisplayMode(DisplayMode::Low256Colours);
    display.setPixel(0, 0, 17);
    display.setPixel(1, 0, 256 + 200);
    EXPECT_EQ(display.getPixel(0, 0), 17);
    EXPECT_EQ(display.getPixel(1, 0), 200);
}

TEST_F(DisplayPrimitives, GetPixelOffScreenIsZero) {
    // The screen is filled with a colour other than 0, so a read clamped to the nearest edge would
    // give 7 and fail.
    display.fillBox(0, 0, 639, 479, 7);
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {640, 0}, {0, 480}, {INT_MIN, INT_MAX}}) {
        EXPECT_EQ(display.getPixel(x, y), 0) << x << ", " << y;
    }
}

TEST_F(DisplayPrimitives, LinesClipAtAnyCoordinates) {
    struct Case {
        int x1, y1, x2, y2;
        int expectedCount;
        std::function<bool(int, int)> onLine;
    };
    const auto diagonal = [](int x, int y) { return x == y; };
    // The diagonals show 480 pixels because the screen's height runs out before its width. From
    // INT_MIN to INT_MAX the difference is 2^32 - 1, which does not fit an int, so these rows also
    // catch overflow in the line's arithmetic. Where the count is 0 the predicate is never called.
    const Case cases[] = {
        {-32768, 5, 32767, 5, 640, [](int, int y) { return y == 5; }},
        {5, 32767, 5, -32768, 480, [](int x, int) { return x == 5; }},
        {-32768, -32768, 32767, 32767, 480, diagonal},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 480, diagonal},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN, 480, diagonal},
        {-100, -100, -10, -50, 0, diagonal},
        {700, 0, 900, 479, 0, diagonal},
        {3, 4, 3, 4, 1, [](int x, int y) { return x == 3 && y == 4; }},
    };
    for (const Case& c : cases) {
        display.clearScreen();
        display.drawLine(c.x1, c.y1, c.x2, c.y2, 15);
        SCOPED_TRACE(::testing::Message()
                     << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")");
        const Points points = pointsOf(15);
        // The count and the predicate work together: 640 pixels that all have y = 5 can only be
        // the complete row.
        EXPECT_EQ(static_cast<int>(points.size()), c.expectedCount);
        for (auto [x, y] : points) {
            EXPECT_TRUE(c.onLine(x, y)) << x << ", " << y;
        }
    }
}

TEST_F(DisplayPrimitives, LineIsTheSameInBothDirectionsAndSolid) {
    display.drawLine(0, 0, 3, 1, 15);
    // The exact height at x = 1 is 1/3 and at x = 2 is 2/3, so the step up falls between those two
    // columns.
    EXPECT_EQ(pointsOf(15), (Points{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));

    for (auto [x1, y1, x2, y2] : {std::array{10, 20, 200, 77},
                                  {300, 10, 290, 400},
                                  {5, 400, 600, 3},
                                  {100, 100, 150, 150}}) {
        display.clearScreen();
        display.drawLine(x1, y1, x2, y2, 15);
        const Points forward = pointsOf(15);
        display.clearScreen();
        display.drawLine(x2, y2, x1, y1, 15);
        EXPECT_EQ(pointsOf(15), forward);
        // One pixel per step along the longer axis, none standing apart.
        EXPECT_EQ(static_cast<int>(forward.size()),
                  std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1);
        for (auto [x, y] : forward) {
            int neighbours = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    neighbours += (dx != 0 || dy != 0) && forward.count({x + dx, y + dy}) ? 1 : 0;
                }
            }
            EXPECT_GE(neighbours, 1) << x << ", " << y;
        }
    }
}

TEST_F(DisplayPrimitives, ClippedLinesKeepTheirPixels) {
    // Returns a drawing function that takes only the shift. The end points are captured by value
    // because the returned function is used after this call's parameters are gone.
    const auto line = [this](int x1, int y1, int x2, int y2) {
        return [this, x1, y1, x2, y2](int dx, int dy) {
            display.drawLine(x1 + dx, y1 + dy, x2 + dx, y2 + dy, 15);
        };
    };
    // Each shift brings both ends onto the screen: here x runs from 10 to 160 instead of -50 to
    // 100. The slope has to come from the original ends; working it out again from the clipped
    // ends could move pixels by one.
    expectClippedLikeWhole(line(-50, 30, 100, 91), 60, 0);
    expectClippedLikeWhole(line(300, -200, 331, 100), 0, 250);
    expectClippedLikeWhole(line(700, 520, 600, 400), -100, -100);
}

TEST_F(DisplayPrimitives, BoxesClipToTheScreen) {
    struct Case {
        bool filled;
        int x1, y1, x2, y2;
        int expectedCount;
    };
    // Counts include both end pixels, and corners count once. In the second case x = 0 to 20 gives
    // 21 pixels each for top and bottom, and the right edge adds rows 6 to 9. The box with swapped
    // corners is 11 wide and 6 high, so its sides add 4 each.
    const Case cases[] = {
        {false, -10, -10, 700, 500, 0},            // every edge off the screen
        {false, -10, 5, 20, 10, 21 + 21 + 4},      // left edge off the screen
        {false, -32768, -32768, 32767, 100, 640},  // only the bottom edge shows
        {false, 20, 10, 10, 5, 11 + 11 + 4 + 4},   // corners in either order
        {true, 20, 10, 10, 5, 11 * 6},
        {true, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 640 * 480},
        {true, 630, 470, 700, 32767, 10 * 10},
        {true, -5, -5, -1, 100, 0},
    };
    for (const Case& c : cases) {
        display.clearScreen();
        if (c.filled) {
            display.fillBox(c.x1, c.y1, c.x2, c.y2, 15);
        } else {
            display.drawBox(c.x1, c.y1, c.x2, c.y2, 15);
        }
        EXPECT_EQ(countColour(15), c.expectedCount) << (c.filled ? "fill " : "box ") << c.x1 << ", "
                                                    << c.y1 << ", " << c.x2 << ", " << c.y2;
    }
}

TEST_F(DisplayPrimitives, CircleIsSymmetricAndOnItsRadius) {
    const int cx = 320, cy = 240, r = 100;
    display.drawCircle(cx, cy, r, 15);
    const Points points = pointsOf(15);
    ASSERT_FALSE(points.empty());
    for (auto [x, y] : {std::pair{cx + r, cy}, {cx - r, cy}, {cx, cy + r}, {cx, cy - r}}) {
        EXPECT_EQ(points.count({x, y}), 1u) << x << ", " << y;
    }
    for (auto [x, y] : points) {
        const int dx = x - cx, dy = y - cy;
        // The eight mirror images of a point: both signs of each offset, and the offsets swapped.
        // Each must be drawn as well.
        for (auto [mx, my] : {std::pair{dx, dy},
                              {-dx, dy},
                              {dx, -dy},
                              {-dx, -dy},
                              {dy, dx},
                              {-dy, dx},
                              {dy, -dx},
                              {-dy, -dx}}) {
            EXPECT_EQ(points.count({cx + mx, cy + my}), 1u);
        }
        // Rounding along one axis moves a point by at most half a pixel, which 0.75 allows, while
        // a pixel one step too far out on an axis is off by 1 and fails.
        EXPECT_NEAR(std::hypot(dx, dy), r, 0.75);
    }
}

TEST_F(DisplayPrimitives, CircleRadiusZeroAndNegative) {
    // A radius of 0 still draws the centre; a negative radius draws nothing.
    display.drawCircle(10, 20, 0, 15);
    EXPECT_EQ(pointsOf(15), (Points{{10, 20}}));
    display.clearScreen();
    display.drawCircle(10, 20, -5, 15);
    EXPECT_EQ(countColour(15), 0);
}

TEST_F(DisplayPrimitives, ClippedCirclesKeepTheirPixels) {
    const auto circle = [this](int cx, int cy, int r) {
        return [this, cx, cy, r](int dx, int dy) { display.drawCircle(cx + dx, cy + dy, r, 15); };
    };
    // The first circle spans x = -150 to 50 and moves to 170 to 370; the second is cut by the
    // bottom edge and moves to a centre of (400, 300).
    expectClippedLikeWhole(circle(-50, 240, 100), 320, 0);
    expectClippedLikeWhole(circle(600, 500, 70), -200, -200);
}

TEST_F(DisplayPrimitives, HugeCirclesFinishAndClip) {
    // The top of a circle of radius 10^9 is flat across the whole screen.
    display.drawCircle(320, 1000000100, 1000000000, 15);
    Points points = pointsOf(15);
    EXPECT_EQ(points.size(), 640u);
    for (auto [x, y] : points) {
        EXPECT_EQ(y, 100);
    }
    // The leftmost side of the largest circle runs down column 0.
    display.clearScreen();
    // The centre plus the radius exceeds the int range here, so the extents need wider arithmetic.
    display.drawCircle(INT_MAX, 240, INT_MAX, 15);
    points = pointsOf(15);
    EXPECT_EQ(points.size(), 480u);
    for (auto [x, y] : points) {
        EXPECT_EQ(x, 0);
    }
    display.clearScreen();
    // The first circle reaches no further than INT_MIN + INT_MAX = -1, one pixel short of the
    // screen; the second surrounds the screen without touching it.
    display.drawCircle(INT_MIN, INT_MIN, INT_MAX, 15);
    display.drawCircle(0, 0, INT_MAX, 15);
    EXPECT_EQ(countColour(15), 0);
}

TEST_F(DisplayPrimitives, FloodFillStopsAtTheBorder) {
    struct Case {
        int colour, border;
    };
    for (const Case& c : {Case{4, 4}, Case{2, 4}}) {
        display.clearScreen();
        display.drawBox(100, 100, 200, 150, 4);
        display.setPixel(120, 120, c.colour);  // pixels already of the fill colour inside
        display.floodFill(150, 120, c.colour, c.border);
        EXPECT_EQ(display.getPixel(99, 100), 0);
        EXPECT_EQ(display.getPixel(201, 151), 0);
        if (c.colour == c.border) {
            // With fill and border alike, the outline and inside merge into one block of 101 by
            // 51. Otherwise the inside is 99 by 49, and the outline keeps its own colour.
            EXPECT_EQ(countColour(4), 101 * 51);
        } else {
            EXPECT_EQ(countColour(2), 99 * 49);
            EXPECT_EQ(countColour(4), 2 * 101 + 2 * 49);
        }
    }
}

TEST_F(DisplayPrimitives, FloodFillHoldsAtDiagonalBordersAndFollowsWindingPaths) {
    // A diamond of lines: a fill that crossed diagonally would leak to the corners.
    display.drawLine(320, 100, 420, 200, 15);
    display.drawLine(420, 200, 320, 300, 15);
    display.drawLine(320, 300, 220, 200, 15);
    display.drawLine(220, 200, 320, 100, 15);
    // At this slope neighbouring border pixels touch only at their corners, so the fill may spread
    // only sideways and up or down.
    display.floodFill(320, 200, 15, 15);
    EXPECT_EQ(display.getPixel(320, 200), 15);
    EXPECT_EQ(display.getPixel(222, 102), 0);
    EXPECT_EQ(display.getPixel(418, 298), 0);

    // A serpentine of walls open alternately at the top and bottom.
    display.clearScreen();
    // Odd walls leave rows 470 to 479 open and even walls leave rows 0 to 9, so the fill has to
    // turn back at each wall to reach the right side.
    for (int k = 1; k <= 63; ++k) {
        display.drawLine(k * 10, k % 2 == 1 ? 0 : 10, k * 10, k % 2 == 1 ? 469 : 479, 15);
    }
    display.floodFill(0, 0, 2, 15);
    // Any corridor left unfilled would still hold colour 0 and make the sum too small.
    EXPECT_EQ(countColour(2) + countColour(15), 640 * 480);
}

TEST_F(DisplayPrimitives, FloodFillFromABorderPixelOrOffScreenDoesNothing) {
    display.drawBox(10, 10, 20, 20, 4);
    // The three starts are a pixel on the box's left edge, one left of the screen, and one in the
    // first row below it.
    display.floodFill(10, 15, 2, 4);
    display.floodFill(-1, 15, 2, 4);
    display.floodFill(15, 480, 2, 4);
    EXPECT_EQ(countColour(2), 0);
}

}  // namespace
}  // namespace dovrin::test
