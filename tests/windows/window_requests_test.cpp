// Opening and closing windows on a bare machine: the frame, the cascade, the backing files,
// the limits and the failures that leave the table describing the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "machine/machine.h"
#include "support/test_drive.h"
#include "windows/window_manager.h"

namespace dovrin {
namespace {

using test::TestDrive;

// Drives the window manager through opening, closing, focusing and drawing, and checks three
// things that have to agree: the pixels, the table of window slots, and the count and focus kept
// in the shared values. Slot 0 is the desktop and windows take the positions from 1 up. An open
// leaves a back and a front file on the drive, and a close needs the back file to put the screen
// back. The failure tests block or remove one of these files and check that the table still
// matches the screen.
class WindowRequests : public ::testing::Test {
protected:
    WindowRequests() {
        // The mode comes first, since the fill covers 640 x 480. Colour 3 is the backdrop that
        // later checks look for just outside a window.
        machine.display.setDisplayMode(DisplayMode::High16Colours);
        machine.display.fillBox(0, 0, 639, 479, 3);
        windows.setDesktopEntry();
    }

    // Each window asks for 320 x 200. Both corners belong to it, so one at (100, 50) covers x 100
    // to 420 and y 50 to 250.
    void open(int16_t kind, int16_t left, int16_t top, std::string_view title = "Demo",
              int16_t owner = 1) {
        windows.openWindow(static_cast<WindowKind>(kind), left, top, 320, 200, title, owner);
    }
    void close() { windows.closeFocusedWindow(); }
    std::vector<uint8_t> screen() const { return machine.display.pixels(); }
    int pixel(int x, int y) const { return machine.display.getPixel(x, y); }
    uintmax_t tmpFileSize(const char* name) const {
        // This form of file_size throws when the file is missing, so an absent backing file fails
        // the test too.
        return std::filesystem::file_size(drive.root() / "tmp" / name);
    }

    TestDrive drive;
    HeadlessHost host;
    Machine machine{host, drive.root()};
    SharedValues values;
    WindowManager windows{machine, values};
};

// Some colours everywhere, so that a put in the wrong place shows.
void drawPattern(DisplayDevice& display) {
    // The colour steps every 7 columns and every 5 rows: (14, 10) gives 2 + 2 = 4. An image put
    // back a few pixels off therefore no longer matches.
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            display.setPixel(x, y, (x / 7 + y / 5) % 16);
        }
    }
}

TEST_F(WindowRequests, BackingFilesAreNamedByPosition) {
    EXPECT_EQ(windows.backFileName(3), "C:\\\\tmp\\back 3");
    EXPECT_EQ(windows.frontFileName(5), "C:\\\\tmp\\front 5");
}

TEST_F(WindowRequests, KindZeroWindowHasItsFrameBarAndClientArea) {
    open(0, 100, 50, "Demo", 2);

    const WindowSlot& slot = windows.windows[1];
    EXPECT_EQ(values.windowCount(), 1);
    EXPECT_EQ(values.focusedWindow(), 1);
    EXPECT_EQ(slot.left, 100);
    EXPECT_EQ(slot.top, 50);
    EXPECT_EQ(slot.width, 320);
    EXPECT_EQ(slot.height, 200);
    EXPECT_EQ(slot.owner, 2);
    EXPECT_EQ(slot.kind, WindowKind::Text);
    EXPECT_EQ(slot.title, "Demo");
    EXPECT_EQ(slot.textX, 2);
    EXPECT_EQ(slot.textY, 25);
    EXPECT_EQ(tmpFileSize("back 1"), 32975u);
    EXPECT_EQ(tmpFileSize("front 1"), 32975u);
    // Both image buffers are expected to be back at one element once the open is done.
    EXPECT_EQ(windows.frontBuffer.elements(), 1u);
    EXPECT_EQ(windows.backBuffer.elements(), 1u);

    struct Case {
        int x, y, colour;
        const char* what;
    };
    const Case cases[] = {
        {100, 50, 7, "outer frame"},
        {420, 250, 7, "outer frame, bottom right"},
        {101, 150, 15, "left highlight"},
        {250, 51, 15, "top highlight"},
        {419, 150, 8, "right dark edge"},
        {250, 249, 8, "bottom dark edge"},
        {104, 54, 0, "bar outline, top left"},
        {105, 55, 14, "bar"},
        {416, 72, 14, "bar, bottom right"},
        {417, 60, 15, "bar outline, right"},
        {250, 73, 15, "bar outline, bottom"},
        {104, 74, 0, "client area, top left"},
        {416, 246, 0, "client area, bottom right"},
        {103, 150, 7, "frame beside the client area"},
        {99, 50, 3, "left of the window"},
        {421, 251, 3, "below right of the window"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixel(c.x, c.y), c.colour) << c.what << " at " << c.x << "," << c.y;
    }

    // The title in black with its grey shadow, glyphs starting 7 pixels right of the anchor.
    int black = 0;
    int grey = 0;
    // Each comparison adds 1 when true. The bar behind the title is colour 14, so the 0s and 7s in
    // this box come from the text and its shadow. The limits are low so that they do not depend on
    // exact glyph shapes.
    for (int y = 59; y <= 68; ++y) {
        for (int x = 113; x <= 150; ++x) {
            black += pixel(x, y) == 0;
            grey += pixel(x, y) == 7;
        }
    }
    EXPECT_GT(black, 20);
    EXPECT_GT(grey, 5);
    EXPECT_EQ(pixel(112, 62), 14);  // nothing left of the first glyph
}

TEST_F(WindowRequests, KindsCascadeByTheNumberOfWindows) {
    open(0, 10, 10);
    open(1, 10, 10);
    // A kind-1 window keeps a grey client area and does not set the text cursor.
    EXPECT_EQ(pixel(150, 150), 7);
    EXPECT_EQ(windows.windows[2].textX, 0);
    open(0, 10, 10);
    open(2, 10, 10);
    struct Expected {
        int16_t left, top;
        WindowKind kind;
    };
    // All four ask for (10, 10). Kinds 0 and 2 move right and down by 50 for each window already
    // open, while kind 1 stays where it was asked for: the third window lands at 10 + 2 * 50 = 110
    // and the fourth at 10 + 3 * 50 = 160.
    const Expected expected[] = {{10, 10, WindowKind::Text},
                                 {10, 10, WindowKind::Panel},
                                 {110, 110, WindowKind::Text},
                                 {160, 160, WindowKind::Canvas}};
    for (int position = 1; position <= 4; ++position) {
        const WindowSlot& slot = windows.windows[static_cast<std::size_t>(position)];
        const Expected& e = expected[position - 1];
        EXPECT_EQ(slot.left, e.left) << position;
        EXPECT_EQ(slot.top, e.top) << position;
        EXPECT_EQ(slot.kind, e.kind) << position;
        EXPECT_NE(slot.owner, 0) << position;
    }
    // An owner of 0 marks a free slot.
    EXPECT_EQ(windows.windows[5].owner, 0);
    EXPECT_EQ(values.windowCount(), 4);
    EXPECT_EQ(values.focusedWindow(), 4);
}

TEST_F(WindowRequests, KindTwoIsAPlainBlackRectangle) {
    open(2, 50, 40);
    for (int y = 40; y <= 240; ++y) {
        for (int x = 50; x <= 370; ++x) {
            ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
        }
    }
    EXPECT_EQ(pixel(49, 40), 3);
    EXPECT_EQ(pixel(371, 40), 3);
    EXPECT_EQ(pixel(50, 241), 3);
}

TEST_F(WindowRequests, ClosingPutsTheScreenBackExactly) {
    drawPattern(machine.display);
    const std::vector<uint8_t> before = screen();
    open(0, 100, 50);
    const std::vector<uint8_t> withOne = screen();
    // The cascade moves this one to (150, 100), where it overlaps the first window, so closing it
    // has to bring back part of that window as well as the backdrop.
    open(2, 100, 50);
    close();
    EXPECT_EQ(screen(), withOne);
    EXPECT_EQ(values.windowCount(), 1);
    EXPECT_EQ(values.focusedWindow(), 1);
    close();
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(values.windowCount(), 0);
    EXPECT_EQ(values.focusedWindow(), 0);
    EXPECT_EQ(windows.windows[1].owner, 0);
    EXPECT_EQ(windows.frontBuffer.elements(), 1u);
    EXPECT_EQ(windows.backBuffer.elements(), 1u);
}

TEST_F(WindowRequests, CloseWithoutAFocusedWindowChangesNothing) {
    close();
    EXPECT_EQ(values.windowCount(), 0);
    open(0, 100, 50);
    values.moveFocus(0);  // the desktop has the focus
    const std::vector<uint8_t> before = screen();
    close();
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(values.windowCount(), 1);
    EXPECT_EQ(windows.windows[1].owner, 1);
}

TEST_F(WindowRequests, SixthWindowOnlyBeeps) {
    for (int n = 0; n < 5; ++n) {
        // Kind 1 does not cascade, so these stand at left 0, 10, 20, 30 and 40. Five windows fill
        // the table, and the single tone counted below belongs to the sixth request.
        open(1, static_cast<int16_t>(10 * n), 10);
    }
    ASSERT_EQ(values.windowCount(), 5);
    const std::vector<uint8_t> before = screen();
    open(0, 300, 200);
    EXPECT_EQ(values.windowCount(), 5);
    EXPECT_EQ(values.focusedWindow(), 5);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(host.tones().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(drive.root() / "tmp" / "back 6"));
}

TEST_F(WindowRequests, WindowReachingPastTheScreenOpensAndCloses) {
    drawPattern(machine.display);
    const std::vector<uint8_t> before = screen();
    for (int n = 0; n < 5; ++n) {
        open(0, 200, 10);
    }
    // Four windows are already open: 200 + 4 * 50 = 400, and for the top 10 + 4 * 50 = 210.
    EXPECT_EQ(windows.windows[5].left, 400);  // 400 + 320 is past the right edge
    EXPECT_EQ(windows.windows[5].top, 210);   // 210 + 200 fits
    EXPECT_EQ(pixel(639, 300), 0);            // its client area, cut by the edge
    for (int n = 0; n < 5; ++n) {
        close();
    }
    EXPECT_EQ(values.windowCount(), 0);
    EXPECT_EQ(screen(), before);
}

TEST_F(WindowRequests, WindowsOpenAndCloseInMode13Too) {
    // A byte a pixel: the buffers grow past the 16-colour size for these images.
    machine.display.setDisplayMode(DisplayMode::Low256Colours);
    drawPattern(machine.display);
    const std::vector<uint8_t> before = screen();
    // With both corners included this window reaches x 320 and y 200, one pixel past the last
    // column and row of a 320 x 200 screen.
    open(0, 0, 0);
    EXPECT_EQ(values.windowCount(), 1);
    EXPECT_EQ(pixel(200, 100), 0);
    close();
    EXPECT_EQ(values.windowCount(), 0);
    EXPECT_EQ(screen(), before);
}

TEST_F(WindowRequests, FrameOutsideTheWindowPositionsLeavesTheDesktopEntry) {
    // Position 0 is the desktop and 9 lies beyond the five window positions; neither call may
    // write to slot 0.
    windows.drawWindowFrame(0, 10, 10, 330, 210, 7, "x", WindowKind::Text);
    windows.drawWindowFrame(9, 10, 10, 330, 210, 7, "x", WindowKind::Text);
    EXPECT_EQ(windows.windows[0].left, 0);
    EXPECT_EQ(windows.windows[0].width, 639);
    EXPECT_EQ(windows.windows[0].title, "");
}

TEST_F(WindowRequests, UnwritableBackFileLeavesNoWindow) {
    // A directory with the backing file's name makes the write fail. The open has to give up with
    // the screen, count, focus and slot as they were.
    std::filesystem::create_directory(drive.root() / "tmp" / "back 1");
    const std::vector<uint8_t> before = screen();
    ::testing::internal::CaptureStderr();
    open(0, 100, 50);
    // Reading the captured text also ends the capture, so it is kept in a string for both the
    // search and the failure message.
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("back 1"), std::string::npos) << message;
    EXPECT_EQ(values.windowCount(), 0);
    EXPECT_EQ(values.focusedWindow(), 0);
    EXPECT_EQ(windows.windows[1].owner, 0);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(windows.backBuffer.elements(), 1u);
    EXPECT_EQ(machine.mouse.counter(), -1);  // hides and shows stay paired
}

TEST_F(WindowRequests, UnwritableFrontFileTakesTheWindowOffAgain) {
    open(1, 10, 10);
    // Only the front file is blocked, so the back file of position 2 can still be written. The
    // screen must nevertheless end up as it was, with the focus on window 1 again.
    std::filesystem::create_directory(drive.root() / "tmp" / "front 2");
    const std::vector<uint8_t> before = screen();
    ::testing::internal::CaptureStderr();
    open(0, 100, 50);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("front 2"), std::string::npos) << message;
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(values.windowCount(), 1);
    EXPECT_EQ(values.focusedWindow(), 1);
    EXPECT_EQ(windows.windows[2].owner, 0);
    // The table still works: the next open takes position 2 as usual.
    std::filesystem::remove(drive.root() / "tmp" / "front 2");
    open(0, 100, 50);
    EXPECT_EQ(values.windowCount(), 2);
    // 100 + 1 * 50: the cascade counts one open window. Had the failed open been counted, the left
    // edge would be 200.
    EXPECT_EQ(windows.windows[2].left, 150);
}

TEST_F(WindowRequests, UnreadableBackFileKeepsTheWindowOpen) {
    open(0, 100, 50);
    const std::vector<uint8_t> before = screen();
    // Without this file the close cannot restore what was under the window, so the window keeps
    // its slot and its pixels and only loses the focus.
    std::filesystem::remove(drive.root() / "tmp" / "back 1");
    ::testing::internal::CaptureStderr();
    close();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("back 1"), std::string::npos);
    EXPECT_EQ(values.windowCount(), 1);
    EXPECT_EQ(values.focusedWindow(), 0);  // the desktop's Escape can still end the shell
    EXPECT_EQ(windows.windows[1].owner, 1);
    EXPECT_EQ(screen(), before);
}

TEST_F(WindowRequests, SelectTopWindowFocusesTheTopAndItsOwner) {
    open(0, 10, 10, "a", 4);
    open(0, 10, 10, "b", 3);
    values.moveFocus(0);
    windows.selectTopWindow();
    EXPECT_EQ(values.focusedWindow(), 2);
    EXPECT_EQ(values.currentScript(), 3);

    close();
    close();
    // A script number other than 0, so that the 0 expected below must come from selectTopWindow
    // finding no window.
    values.makeScriptCurrent(5);
    windows.selectTopWindow();
    EXPECT_EQ(values.focusedWindow(), 0);
    EXPECT_EQ(values.currentScript(), 0);
}

TEST_F(WindowRequests, DrawTextIsRelativeToTheWindowCorner) {
    open(0, 100, 50);
    machine.display.fillBox(104, 74, 416, 246, 0);
    // With 1 as the last argument the position counts from the window's corner: (100 + 10, 50 +
    // 40) is the (110, 90) that the second call gives in screen coordinates with 0. The client
    // area is cleared before each call so that the two screens can be compared whole.
    windows.drawText(10, 40, "Hi", 15, 1);
    const std::vector<uint8_t> relative = screen();
    machine.display.fillBox(104, 74, 416, 246, 0);
    windows.drawText(110, 90, "Hi", 15, 0);
    EXPECT_EQ(screen(), relative);
    EXPECT_NE(relative, std::vector<uint8_t>());
}

}  // namespace
}  // namespace dovrin
