// Where the picture sits in the window and which screen pixel a window point is over. The
// picture always fills the largest 4:3 rectangle of the window, centred, with bars on the
// two sides that are left over, so the 320x200 modes look as they do on a VGA monitor.
#pragma once

#include <cstdint>

namespace dovrin {

// A rectangle in window (output) pixels: the top-left corner and the size.
struct ViewRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ScreenPoint {
    int16_t x = 0;
    int16_t y = 0;
};

// The window size at scale 1; the picture is shown at a whole multiple of it.
constexpr int kBaseViewWidth = 640;
constexpr int kBaseViewHeight = 480;

// The largest 4:3 rectangle that fits an output of the given size, centred. An 1300x960
// output gives {10, 0, 1280, 960}; a 640x600 output gives {0, 60, 640, 480}.
ViewRect letterboxRect(int outputWidth, int outputHeight);

// The screen pixel of a frameWidth x frameHeight picture shown in `view` that lies under the
// window point (x, y): pixel = floor((x - view.x) * frameWidth / view.width), the same for y.
// Points in the bars or outside the window give the nearest edge pixel.
ScreenPoint windowToScreen(int x, int y, const ViewRect& view, int frameWidth, int frameHeight);

// The largest whole scale at which a 640x480 window fits the usable area (at least 1).
int largestWholeScale(int usableWidth, int usableHeight);

}  // namespace dovrin
