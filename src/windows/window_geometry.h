// The geometry of a window in one place: the kinds, the size a script's window has, the
// frame's insets, the client areas, the text area of kind-0 windows, the title and client
// bands that clicks test, and the cascade of new windows. Offsets count from the window's
// outer top-left corner (left, top); a window covers left .. left + width and top .. top +
// height, corners included.
#pragma once

#include <cstdint>

namespace dovrin {

// What a window looks like and which statements write into it. A script may ask for any
// 16-bit number; one that is none of these gets the frame and title of a Panel and nothing
// else ("cls" draws nothing in it), and is kept as the script wrote it.
enum class WindowKind : int16_t {
    Text = 0,    // grey frame, yellow title bar, black client area with the text cursor
    Panel = 1,   // grey frame, yellow title bar, client area left grey; never cascaded
    Canvas = 2,  // the whole rectangle black, no frame or title; the only kind "pset" draws in
};

namespace window_geometry {

// Every window a script opens has this size: 321 x 201 pixels, one 16484-element buffer.
constexpr int16_t kWidth = 320;
constexpr int16_t kHeight = 200;

// Kind-0 and kind-2 windows open this many pixels right of and below the place asked for,
// for every other window on the screen.
constexpr int kCascadeStep = 50;

// The frame that "open" draws, as insets from the outer rectangle.
constexpr int kEdgeInset = 1;               // the dark inner edge and the white highlight on it
constexpr int kTitleBarInset = 4;           // the bar's left, top and right edge
constexpr int kTitleBarBottom = 22;         // the bar's last row below top
constexpr int kTitleOutlineRightInset = 3;  // the outline's right column inside the edge
constexpr int kTitleOutlineBottom = 23;     // the outline's bottom row below top
// The title's anchors for drawBitmapText: the grey shadow, then the black text.
constexpr int kTitleShadowX = 8;
constexpr int kTitleShadowY = 11;
constexpr int kTitleTextX = 6;
constexpr int kTitleTextY = 9;
// The black client area of a kind-0 window: from (4, 24) to (width - 4, height - 4).
constexpr int kClientInset = 4;
constexpr int kClientTop = 24;

// The area "cls" paints in kind-0 and kind-1 windows: (3, 26) to (width - 3, height - 3).
constexpr int kClearInset = 3;
constexpr int kClearTop = 26;

// The text cursor of a kind-0 window starts here when it opens.
constexpr int16_t kTextOriginX = 2;
constexpr int16_t kTextOriginY = 25;
// The cursor wraps to the next line once textX passes width - kTextMargin, and the text area
// scrolls once textY passes height - kTextMargin.
constexpr int kTextMargin = 12;
// The text area that scrolls: its columns kClearInset to width - kClientInset; the rows from
// kScrollSourceTop to height - kClientInset move up to kTextOriginY, and the rows from
// height - kScrollClearTop to height - kClientInset are cleared.
constexpr int kScrollSourceTop = 34;
constexpr int kScrollClearTop = 13;

// The band a click on the title bar must hit: kTitleBandHeight rows from the top, both edges
// excluded. The client band starts below it and reaches kTitleBandHeight rows below the
// window's bottom edge. Every comparison is strict.
constexpr int kTitleBandHeight = 25;

constexpr bool inTitleBand(int left, int top, int width, int x, int y) {
    return left < x && x < left + width && top < y && y < top + kTitleBandHeight;
}

constexpr bool inClientBand(int left, int top, int width, int height, int x, int y) {
    return left < x && x < left + width && top + kTitleBandHeight < y &&
           y < top + height + kTitleBandHeight;
}

}  // namespace window_geometry

}  // namespace dovrin
