// Letterboxing and the window-to-screen mapping.
#include "host/sdl/view_geometry.h"

#include <algorithm>

namespace dovrin {

namespace {

// The pixel of `count` pixels spread over `extent` output pixels from `origin` that the
// output point `at` lies on, held to the picture.
int16_t pixelAlong(int at, int origin, int extent, int count) {
    if (extent <= 0 || count <= 0) {
        return 0;
    }
    const long long offset = static_cast<long long>(at) - origin;
    if (offset < 0) {
        return 0;
    }
    const long long pixel = offset * count / extent;
    return static_cast<int16_t>(std::min<long long>(pixel, count - 1));
}

}  // namespace

ViewRect letterboxRect(int outputWidth, int outputHeight) {
    ViewRect view;
    if (outputWidth <= 0 || outputHeight <= 0) {
        return view;
    }
    // Width limited by the height (4:3) unless the output is narrower than that.
    const long long widthForHeight = static_cast<long long>(outputHeight) * 4 / 3;
    if (widthForHeight <= outputWidth) {
        view.width = static_cast<int>(widthForHeight);
        view.height = outputHeight;
    } else {
        view.width = outputWidth;
        view.height = static_cast<int>(static_cast<long long>(outputWidth) * 3 / 4);
    }
    view.x = (outputWidth - view.width) / 2;
    view.y = (outputHeight - view.height) / 2;
    return view;
}

ScreenPoint windowToScreen(int x, int y, const ViewRect& view, int frameWidth, int frameHeight) {
    return ScreenPoint{pixelAlong(x, view.x, view.width, frameWidth),
                       pixelAlong(y, view.y, view.height, frameHeight)};
}

int largestWholeScale(int usableWidth, int usableHeight) {
    const int scale = std::min(usableWidth / kBaseViewWidth, usableHeight / kBaseViewHeight);
    return std::max(scale, 1);
}

}  // namespace dovrin
