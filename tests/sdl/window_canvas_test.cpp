// Drawing into the window's own pixels: a window that was shown only the runs that changed,
// through points, rows, a moving pointer, palette changes and messages in the bars, holds
// exactly the picture drawn whole, scaled, with black bars and the message's white squares.
#include "host/sdl/window_canvas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "parts_support.h"

namespace dovrin {
namespace {

// 64x48 is 4:3, so at scale 3 the view is exactly 192x144 in a window of 212x144. expectedWindow
// divides by kScale and relies on this whole ratio.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kScale = 3;
// Wider than the 4:3 view: bars of 10 pixels on either side.
constexpr int kWindowWidth = kWidth * kScale + 20;
constexpr int kWindowHeight = kHeight * kScale;

class WindowCanvasTest : public ::testing::Test {
protected:
    // The hints are set before the window exists, and so before its surface or a renderer can be
    // made. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        startOffscreenVideo();
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("canvas", 0, 0, kWindowWidth, kWindowHeight, 0);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        // Still null when SetUp stopped before the window was made.
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The window's pixels as 0xRRGGBB.
    std::vector<uint32_t> windowPixels() const {
        // The surface belongs to the window and must not be freed here.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < surface->h; ++y) {
            for (int x = 0; x < surface->w; ++x) {
                uint32_t value = 0;
                // Rows are stepped by the pitch, which may be larger than the width times 4. The
                // pixels are read as 4 bytes each.
                std::memcpy(
                    &value,
                    static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4,
                    sizeof value);
                Uint8 r = 0;
                Uint8 g = 0;
                Uint8 b = 0;
                // Decoding with the surface's own format makes the comparison independent of its
                // channel order.
                SDL_GetRGB(value, surface->format, &r, &g, &b);
                pixels.push_back(static_cast<uint32_t>(r << 16 | g << 8 | b));
            }
        }
        return pixels;
    }

    SDL_Window* window_ = nullptr;
};

// The window drawn whole from the picture: black, the picture scaled into the view, squares.
std::vector<uint32_t> expectedWindow(const std::vector<uint32_t>& picture, const ViewRect& view,
                                     const std::vector<SDL_Rect>& squares) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(kWindowWidth) * kWindowHeight, 0);
    for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x) {
            // Each window pixel takes the picture pixel it covers. With the view at x 10, window
            // pixel (17, 4) is (7, 4) in the view and shows picture pixel (2, 1), at index 66.
            pixels[static_cast<std::size_t>(view.y + y) * kWindowWidth + view.x + x] =
                picture[static_cast<std::size_t>(y / kScale) * kWidth + x / kScale];
        }
    }
    // The squares come last, in window pixels, and are not scaled.
    for (const SDL_Rect& square : squares) {
        for (int y = square.y; y < square.y + square.h; ++y) {
            for (int x = square.x; x < square.x + square.w; ++x) {
                pixels[static_cast<std::size_t>(y) * kWindowWidth + x] = 0xFFFFFF;
            }
        }
    }
    return pixels;
}

TEST_F(WindowCanvasTest, ShowingOnlyTheChangedRunsLeavesTheWindowAsDrawingItWhole) {
    // Declared in the test body, so it is gone before TearDown destroys the window it draws into.
    WindowCanvas canvas(window_);
    ASSERT_TRUE(canvas.drawsIntoWindow()) << "the software renderer's window is drawn into";
    const OutputSize output = canvas.outputSize();
    ASSERT_EQ(output.width, kWindowWidth);
    ASSERT_EQ(output.height, kWindowHeight);
    const ViewRect view = letterboxRect(output.width, output.height);
    ASSERT_EQ(view.width, kWidth * kScale);

    // The fixed seed repeats the same steps on each run, so a failing step number can be
    // reproduced.
    std::mt19937 random(7);
    FrameCopy frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, 1);
    // Levels run from 0 to 63; entry 1 is {4, 59, 9}. The reds all differ, and the palette steps
    // below change only green, so no two entries become equal.
    for (std::size_t i = 0; i < 16; ++i) {
        frame.palette[i] = {static_cast<uint8_t>(i * 4), static_cast<uint8_t>(63 - i * 4),
                            static_cast<uint8_t>(i * 9 % 64)};
    }
    // These live across the steps, because each update builds on what the one before left.
    FrameCopy taken;
    PictureChanges changes;
    std::vector<uint32_t> picture;
    std::vector<SDL_Rect> squares;
    for (int step = 0; step < 300; ++step) {
        // 11 matches no branch: nothing changes in that step, and the window must stay as it was.
        const int what = static_cast<int>(random() % 12);
        bool windowWhole = step == 0;
        if (what < 6) {  // points
            // The bound is drawn anew on each pass, so between 1 and 12 points are set.
            for (int i = 0; i < 1 + static_cast<int>(random() % 12); ++i) {
                frame.pixels[random() % frame.pixels.size()] = static_cast<uint8_t>(random() % 16);
            }
        } else if (what == 6) {  // a block of rows, as a window drawn
            // top is at most 39 and left at most 43, so the block of 20 by 8 stays inside the
            // frame.
            const int top = static_cast<int>(random() % (kHeight - 8));
            const int left = static_cast<int>(random() % (kWidth - 20));
            for (int y = top; y < top + 8; ++y) {
                std::fill_n(frame.pixels.begin() + y * kWidth + left, 20,
                            static_cast<uint8_t>(random() % 16));
            }
        } else if (what < 9) {  // the pointer moves
            frame.pointerVisible = true;
            frame.pointerX = static_cast<int16_t>(random() % kWidth);
            frame.pointerY = static_cast<int16_t>(random() % kHeight);
        } else if (what == 9) {  // a palette entry
            // The colour changes while the pixel indices stay the same, so comparing indices alone
            // would miss it.
            frame.palette[random() % 16][1] = static_cast<uint8_t>(random() % 64);
        } else if (what == 10) {  // a message comes into the bars or goes
            // A square is 3 pixels wide from x 2, inside the left bar of 10. The picture's runs do
            // not reach the bars, so the whole window is asked for, which also clears an old
            // square.
            squares.clear();
            if (random() % 2 == 0) {
                squares.push_back(SDL_Rect{2, 5 + static_cast<int>(random() % 100), 3, 3});
            }
            windowWhole = true;
        }
        changes.take(viewOf(frame), taken);
        const std::vector<RowRun>& runs = changes.update(taken, picture);
        canvas.show(PictureView{picture.data(), kWidth, kHeight}, runs, changes.whole(),
                    windowWhole || changes.whole(), view, squares);
        // The picture is already up to date here, so a run that was left out shows as an old pixel
        // in the window. Stopping at the first difference names the step that caused it.
        ASSERT_EQ(windowPixels(), expectedWindow(picture, view, squares)) << "step " << step;
    }
}

}  // namespace
}  // namespace dovrin
