// Display modes, the palette, the host's view of the picture and the emulated retrace.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "display_fixture.h"

namespace dovrin::test {
namespace {

using DisplayDeviceTest = DisplayFixture;
using Rgb = std::array<uint8_t, 3>;

// A successful mode change clears the screen, so the surviving pixel shows that the mode is
// checked before anything is touched.
TEST_F(DisplayDeviceTest, UnknownModeIsRefusedAndChangesNothing) {
    display.setPixel(3, 3, 7);
    for (int mode : {-1, 1, 5, 11, 14, 256}) {
        EXPECT_FALSE(display.setDisplayMode(static_cast<DisplayMode>(mode))) << mode;
    }
    EXPECT_EQ(display.displayMode(), DisplayMode::High16Colours);
    EXPECT_EQ(display.width(), 640);
    EXPECT_EQ(display.getPixel(3, 3), 7);
}

// Setting the mode that is already active is no shortcut: it still clears the pixels and brings
// back the default colours, here entry 3.
TEST_F(DisplayDeviceTest, ModeChangeClearsTheScreenAndResetsThePalette) {
    display.fillBox(0, 0, 639, 479, 9);
    display.setPaletteEntry(3, 1, 2, 3);
    ASSERT_TRUE(display.setDisplayMode(DisplayMode::High16Colours));
    EXPECT_EQ(countColour(0), 640 * 480);
    EXPECT_EQ(display.palette()[3], (Rgb{0, 42, 42}));
}

// A clear that finds the screen unchanged since the last one leaves the pixels alone; after
// any drawing it clears them all.
TEST_F(DisplayDeviceTest, ClearScreenClearsWhateverDrewSinceTheLastClear) {
    ImageBuffer copy;
    copy.resize(ImageBuffer::kWindowElements);
    display.fillBox(0, 0, 7, 7, 4);
    ASSERT_TRUE(display.captureImage(0, 0, 7, 7, copy));
    // Each drawing has to leave something other than colour 0 on the screen, or its round would
    // prove nothing. The flood fill meets no border of colour 9 on a cleared screen and so covers
    // all of it.
    const std::vector<std::pair<const char*, std::function<void()>>> drawings = {
        {"setPixel", [&] { display.setPixel(600, 400, 2); }},
        {"drawLine", [&] { display.drawLine(0, 479, 639, 479, 3); }},
        {"fillBox", [&] { display.fillBox(10, 10, 20, 20, 6); }},
        {"drawCircle", [&] { display.drawCircle(320, 240, 30, 7); }},
        {"floodFill", [&] { display.floodFill(5, 5, 9, 9); }},
        {"drawBitRow", [&] { display.drawBitRow(16, 16, 0xA5, 12); }},
        {"drawPixelRow",
         [&] {
             display.drawPixelRow(1, 1, std::vector<uint8_t>{3, 4});
         }},
        {"putImage", [&] { display.putImage(100, 100, copy, PutMode::Replace); }},
        {"moveImage", [&] { display.moveImage(0, 0, 7, 7, 200, 200); }},
        {"printText", [&] { display.printText("text", LineEnd::Yes); }},
    };
    for (const auto& [what, draw] : drawings) {
        display.fillBox(0, 0, 7, 7, 4);
        // moveImage copies what is already on the screen, so it needs the box as its source; on a
        // cleared screen it would move only zeros. The others start right after a clear, where a
        // drawing that went unnoticed would survive the next one.
        if (std::string_view(what) != "moveImage") {
            display.clearScreen();
        }
        draw();
        display.clearScreen();
        EXPECT_EQ(countColour(0), 640 * 480) << what;
        // With nothing drawn in between, this clear may skip its work, but the screen must still
        // be blank.
        display.clearScreen();
        EXPECT_EQ(countColour(0), 640 * 480) << what;
    }
}

// Components run from 0 to 63. The colour cube has six levels per component, at index 32 + 36 *
// red + 6 * green + blue: full red is 32 + 180 = 212, and white is 32 + 215 = 247, the cube's last
// entry. Entry 248, just after it, is black.
TEST_F(DisplayDeviceTest, DefaultPalette) {
    const auto& palette = display.palette();
    EXPECT_EQ(palette[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(palette[3], (Rgb{0, 42, 42}));
    EXPECT_EQ(palette[6], (Rgb{42, 21, 0}));
    EXPECT_EQ(palette[7], (Rgb{42, 42, 42}));
    EXPECT_EQ(palette[14], (Rgb{63, 63, 21}));
    EXPECT_EQ(palette[15], (Rgb{63, 63, 63}));
    EXPECT_EQ(palette[16], (Rgb{0, 0, 0}));  // grey ramp
    EXPECT_EQ(palette[31], (Rgb{63, 63, 63}));
    EXPECT_EQ(palette[32 + 5], (Rgb{0, 0, 63}));  // colour cube, blue fastest
    EXPECT_EQ(palette[32 + 36 * 5], (Rgb{63, 0, 0}));
    EXPECT_EQ(palette[247], (Rgb{63, 63, 63}));
    EXPECT_EQ(palette[248], (Rgb{0, 0, 0}));
    for (const Rgb& entry : palette) {
        for (uint8_t component : entry) {
            EXPECT_LE(component, 63);
        }
    }
}

// The index keeps its low 8 bits and each component its low 6, so 261 addresses entry 5, 65
// becomes 1, -1 becomes 63 and 70 becomes 6. Values already in range pass unchanged.
TEST_F(DisplayDeviceTest, PaletteEntryKeepsTheBitsThePortsTake) {
    display.setPaletteEntry(256 + 5, 64 + 1, -1, 70);
    EXPECT_EQ(display.palette()[5], (Rgb{1, 63, 6}));
    display.setPaletteEntry(200, 10, 20, 30);
    EXPECT_EQ(display.palette()[200], (Rgb{10, 20, 30}));
}

TEST_F(DisplayDeviceTest, FrameViewShowsTheScreenAndPointer) {
    display.setDisplayMode(DisplayMode::Low256Colours);
    display.setPixel(319, 199, 77);
    const FrameView view = display.frameView(true, 12, -3);
    EXPECT_EQ(view.width, 320);
    EXPECT_EQ(view.height, 200);
    ASSERT_NE(view.pixels, nullptr);
    // The pixels lie row by row without gaps, so (319, 199) is at 199 * 320 + 319 = 63999, the
    // last element.
    EXPECT_EQ(view.pixels[320 * 200 - 1], 77);
    // Compares addresses: the view refers to the display's own palette instead of holding a copy.
    EXPECT_EQ(view.palette, &display.palette());
    EXPECT_TRUE(view.pointerVisible);
    EXPECT_EQ(view.pointerX, 12);
    // The pointer position is passed through as given, even when it lies off the screen.
    EXPECT_EQ(view.pointerY, -3);
}

// Bit 0x08 of the status is set during the blank, which closes each frame. The cases place its
// start between 1.6 and 1.2 ms before the frame's end.
TEST_F(DisplayDeviceTest, StatusPortShowsTheVerticalBlank) {
    const double period = DisplayDevice::kFramePeriodSeconds;
    struct Case {
        double phaseSeconds;
        bool inBlank;
    };
    // Each case uses the next frame, so its target always lies ahead of the clock and the pattern
    // is seen to repeat.
    int frame = 10;
    for (const Case& c : {Case{0.0001, false}, Case{0.006, false}, Case{period - 0.0016, false},
                          Case{period - 0.0012, true}, Case{period - 0.0001, true}}) {
        machine.host.waitUntil(frame * period + c.phaseSeconds);
        EXPECT_EQ((display.readStatusPort() & 0x08) != 0, c.inBlank) << c.phaseSeconds;
        ++frame;
    }
}

TEST_F(DisplayDeviceTest, RetraceWaitEndsAtTheNextBlankOrAtOnceInsideOne) {
    const double period = DisplayDevice::kFramePeriodSeconds;
    // This is 2 ms into frame 20, outside the blank, so the wait has to run to the blank at the
    // end of that same frame, just before 21 periods.
    machine.host.waitUntil(20 * period + 0.002);
    display.waitVerticalRetrace();
    EXPECT_NE(display.readStatusPort() & 0x08, 0);
    const double blankStart = 21 * period - DisplayDevice::kVerticalBlankSeconds;
    EXPECT_NEAR(host.now(), blankStart, 0.0002);

    const double before = host.now();
    // Called inside the blank, it must return almost at once; waiting for the next blank would
    // take most of a period.
    display.waitVerticalRetrace();
    EXPECT_LT(host.now() - before, 0.0002);
}

}  // namespace
}  // namespace dovrin::test
