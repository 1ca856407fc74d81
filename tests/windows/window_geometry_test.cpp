// The title and client bands that clicks test, with their strict edges.
#include "windows/window_geometry.h"

#include <gtest/gtest.h>

namespace dovrin {
namespace {

using window_geometry::inClientBand;
using window_geometry::inTitleBand;

TEST(WindowGeometry, BandsExcludeTheirEdgesAndTheClientBandReachesBelowTheWindow) {
    // A window at (100, 50), 320 x 200.
    struct Case {
        int x, y;
        bool title, client;
    };
    const Case cases[] = {
        {101, 51, true, false},    // first pixel inside the title band
        {100, 60, false, false},   // the left edge itself
        {420, 60, false, false},   // the right edge itself
        {200, 50, false, false},   // the top edge itself
        {200, 74, true, false},    // last row of the title band
        {200, 75, false, false},   // between the bands
        {200, 76, false, true},    // first row of the client band
        {200, 260, false, true},   // 10 pixels below the bottom edge
        {200, 274, false, true},   // last row of the client band
        {200, 275, false, false},  // below it
        {419, 150, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inTitleBand(100, 50, 320, c.x, c.y), c.title) << c.x << "," << c.y;
        EXPECT_EQ(inClientBand(100, 50, 320, 200, c.x, c.y), c.client) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace dovrin
