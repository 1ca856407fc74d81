// Raising a window (an exchange with the top window, through the backing files) and carrying
// the top window with the mouse in 0.3 s steps, on the headless host.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "support/test_drive.h"
#include "windows/window_manager.h"

namespace dovrin {
namespace {

using test::defaultConfigLines;
using test::ShellRun;
using test::TestDrive;

// The pixels of a rectangle, row by row.
std::vector<uint8_t> region(const DisplayDevice& display, int left, int top, int width,
                            int height) {
    std::vector<uint8_t> pixels;
    for (int y = top; y <= top + height; ++y) {
        for (int x = left; x <= left + width; ++x) {
            pixels.push_back(static_cast<uint8_t>(display.getPixel(x, y)));
        }
    }
    return pixels;
}

void drawPattern(DisplayDevice& display) {
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            display.setPixel(x, y, (x / 7 + y / 5) % 16);
        }
    }
}

class Raise : public ::testing::Test {
protected:
    Raise() {
        host.setEchoMessages(false);
        machine.display.setDisplayMode(DisplayMode::High16Colours);
        drawPattern(machine.display);
        windows.setDesktopEntry();
        background = machine.display.pixels();
        // A, B and C cascade to (10, 10), (60, 60) and (110, 110); each gets a drawing of its
        // own while it is on top, as its script would make.
        const struct {
            WindowKind kind;
            const char* title;
            int colour;
        } kWindows[] = {
            {WindowKind::Text, "A", 4}, {WindowKind::Canvas, "B", 5}, {WindowKind::Canvas, "C", 6}};
        for (int n = 0; n < 3; ++n) {
            windows.openWindow(kWindows[n].kind, 10, 10, 320, 200, kWindows[n].title,
                               static_cast<int16_t>(n + 1));
            const WindowSlot& slot = windows.windows[static_cast<std::size_t>(n + 1)];
            machine.display.fillBox(slot.left + 20, slot.top + 40, slot.left + 300, slot.top + 180,
                                    kWindows[n].colour);
            machine.display.drawCircle(slot.left + 160, slot.top + 110, 30 + 10 * n, 15);
            looks[n] = region(machine.display, slot.left, slot.top, 320, 200);
        }
    }

    std::vector<uint8_t> screen() const { return machine.display.pixels(); }
    // The background with the windows' looks pasted at their places, bottom first.
    std::vector<uint8_t> composed(const std::vector<int>& bottomToTop) const {
        std::vector<uint8_t> result = background;
        for (const int n : bottomToTop) {
            const int corner = 10 + 50 * n;
            for (int y = 0; y <= 200; ++y) {
                for (int x = 0; x <= 320; ++x) {
                    result[static_cast<std::size_t>((corner + y) * 640 + corner + x)] =
                        looks[n][static_cast<std::size_t>(y * 321 + x)];
                }
            }
        }
        return result;
    }
    // The image a front file holds, put on an empty screen at (0, 0).
    std::vector<uint8_t> frontImage(int position) {
        DisplayDevice& display = machine.display;
        const std::vector<uint8_t> saved = display.pixels();
        ImageBuffer buffer;
        buffer.resize(ImageBuffer::kWindowElements);
        EXPECT_TRUE(display.loadImageFile(windows.frontFileName(position), buffer));
        display.putImage(0, 0, buffer, PutMode::Replace);
        std::vector<uint8_t> image = region(display, 0, 0, 320, 200);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                display.setPixel(x, y, saved[static_cast<std::size_t>(y * 640 + x)]);
            }
        }
        return image;
    }

    TestDrive drive;
    HeadlessHost host;
    Machine machine{host, drive.root()};
    SharedValues values;
    WindowManager windows{machine, values};
    std::vector<uint8_t> background;
    std::vector<uint8_t> looks[3];
};

TEST_F(Raise, ExchangesTheFocusedAndTheTopWindowAndKeepsEveryLook) {
    windows.windows[1].retraceWait = 1;
    values.moveFocus(1);
    windows.raiseFocusedWindow();

    // C, B, A: the former top window drops to position 1, B stays.
    struct Expected {
        const char* title;
        int16_t owner, corner;
        WindowKind kind;
    };
    const Expected expected[] = {{"C", 3, 110, WindowKind::Canvas},
                                 {"B", 2, 60, WindowKind::Canvas},
                                 {"A", 1, 10, WindowKind::Text}};
    for (int position = 1; position <= 3; ++position) {
        const WindowSlot& slot = windows.windows[static_cast<std::size_t>(position)];
        const Expected& e = expected[position - 1];
        EXPECT_EQ(slot.title, e.title) << position;
        EXPECT_EQ(slot.owner, e.owner) << position;
        EXPECT_EQ(slot.left, e.corner) << position;
        EXPECT_EQ(slot.top, e.corner) << position;
        EXPECT_EQ(slot.kind, e.kind) << position;
    }
    EXPECT_EQ(values.focusedWindow(), 1);          // the caller moves the focus
    EXPECT_EQ(windows.windows[1].retraceWait, 1);  // command states stay with the position
    EXPECT_EQ(windows.windows[3].retraceWait, 0);
    EXPECT_EQ(windows.frontBuffer.elements(), 1u);
    EXPECT_EQ(windows.backBuffer.elements(), 1u);
    EXPECT_EQ(machine.mouse.counter(), -1);

    EXPECT_EQ(screen(), composed({2, 1, 0}));
    EXPECT_EQ(frontImage(1), looks[2]);
    EXPECT_EQ(frontImage(2), looks[1]);
    EXPECT_EQ(frontImage(3), looks[0]);

    // The back files hold the screen under each window's place in the new order: closing
    // from the top uncovers exactly the windows below.
    values.moveFocus(3);
    windows.closeFocusedWindow();
    EXPECT_EQ(screen(), composed({2, 1}));
    windows.closeFocusedWindow();
    EXPECT_EQ(screen(), composed({2}));
    windows.closeFocusedWindow();
    EXPECT_EQ(screen(), background);
}

TEST_F(Raise, TheTopWindowOrTheDesktopIsNotRaised) {
    const std::vector<uint8_t> before = screen();
    const std::string frontBefore = drive.readFile("tmp/front 3");
    for (const int16_t focus : {int16_t{3}, int16_t{0}}) {
        values.moveFocus(focus);
        windows.raiseFocusedWindow();
        EXPECT_EQ(screen(), before) << focus;
        // Nothing was captured: the front file still holds the window as it opened.
        EXPECT_EQ(drive.readFile("tmp/front 3"), frontBefore) << focus;
        EXPECT_EQ(windows.windows[3].title, "C") << focus;
    }
}

TEST_F(Raise, AFrontFileThatCannotBeWrittenLeavesTheOrderAndTheScreen) {
    std::filesystem::remove(drive.root() / "tmp" / "front 2");
    std::filesystem::create_directory(drive.root() / "tmp" / "front 2");
    const std::vector<uint8_t> before = screen();
    values.moveFocus(1);
    windows.raiseFocusedWindow();
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages()[0].find("front 2"), std::string::npos) << host.messages()[0];
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(windows.windows[1].title, "A");
    EXPECT_EQ(windows.windows[3].title, "C");
    EXPECT_EQ(machine.mouse.counter(), -1);
    // C, which had come off before the failure, went back with its back file intact.
    values.moveFocus(3);
    windows.closeFocusedWindow();
    EXPECT_EQ(screen(), composed({0, 1}));
}

// A shell whose boot script opens one kind-0 window at (100, 100) and draws in it, then keeps
// running; the screen before the window is kept.
struct DragRun {
    explicit DragRun(const std::string& mode = "12") {
        auto config = defaultConfigLines();
        config[0] = mode;
        drive.writeConfig(config);
        drive.writeBootScript({"' Vyro_file drag", "newwin 0 100 100 Drag",
                               "line 20 40 200 150 4 bf", "again", "goto again"});
        run.startDesktop();
        desktop = run.shell.machine.display.pixels();
        run.runPassesFor(0.5);
        look = window();
    }
    WindowSnapshot slot() const { return run.shell.snapshot().windows[1]; }
    std::vector<uint8_t> window() {
        return region(run.shell.machine.display, slot().left, slot().top, 320, 200);
    }
    // Moves the pointer now and lets a pass take the move.
    void pointTo(int16_t x, int16_t y) {
        run.host.scheduleMouseMove(run.host.now(), x, y);
        run.shell.machine.host.resume();
        run.shell.machine.mouse.mouseState();
        run.shell.machine.host.catchUp();
    }
    // The drag of the top window, on the host's schedule as the test left it; the host's
    // clock is the shell's again when it returns.
    MouseStatus dragWindow() {
        run.shell.machine.host.resume();
        const MouseStatus dropped = run.shell.windows.dragWindow();
        run.shell.machine.host.catchUp();
        return dropped;
    }

    TestDrive drive;
    ShellRun run{drive};
    std::vector<uint8_t> desktop;
    std::vector<uint8_t> look;
};

TEST(Drag, CarriesTheWindowInStepsAndStopsAtTheScreenEdgesInMode12) {
    DragRun drag;
    HeadlessHost& host = drag.run.host;
    WindowManager& windows = drag.run.shell.windows;
    ASSERT_EQ(drag.run.shell.snapshot().windowCount, 1);
    drag.pointTo(300, 300);
    const double start = host.now();
    // The exclusive-or steps: the first one turns the window black, a step without a move
    // brings it back.
    int firstStep = -1;
    int secondStep = -1;
    host.scheduleAction(start + 1.15,
                        [&] { firstStep = drag.run.shell.machine.display.getPixel(200, 250); });
    host.scheduleAction(start + 1.45,
                        [&] { secondStep = drag.run.shell.machine.display.getPixel(200, 250); });
    // Far right and above the screen, then a click of any button drops it, even one that
    // falls between two steps' reads of the button (at 2.5 and 2.8 s).
    host.scheduleMouseMove(start + 1.5, 639, 0);
    host.scheduleButton(start + 2.6, MouseButton::Right, true);
    host.scheduleButton(start + 2.65, MouseButton::Right, false);

    const MouseStatus dropped = drag.dragWindow();

    EXPECT_EQ(firstStep, 0);
    EXPECT_EQ(secondStep, 4);
    EXPECT_EQ(drag.slot().left, 319);  // 639 - 320
    EXPECT_EQ(drag.slot().top, 0);
    EXPECT_EQ(drag.window(), drag.look);
    EXPECT_EQ(dropped.buttons, 2);
    EXPECT_EQ(drag.run.shell.values.mouseButtons(), 2);
    EXPECT_NEAR(host.now(), start + 3.1, 0.01);  // the step that saw the click, and its wait
    EXPECT_NEAR(drag.run.shell.snapshot().idleClock, 43200 + host.now(), 0.01);
    EXPECT_EQ(drag.run.shell.snapshot().focusedWindow, 1);
    EXPECT_EQ(drag.run.shell.snapshot().currentScript, 1);
    EXPECT_EQ(drag.run.shell.machine.mouse.counter(), 0);
    EXPECT_EQ(windows.frontBuffer.elements(), 1u);
    // The back file holds the screen under the new place, so closing gives the desktop back.
    windows.closeFocusedWindow();
    EXPECT_EQ(drag.run.shell.machine.display.pixels(), drag.desktop);
}

TEST(Drag, AButtonStillHeldAfterThePickUpDropsTheWindowWhereItWas) {
    DragRun drag;
    HeadlessHost& host = drag.run.host;
    host.scheduleButton(host.now(), MouseButton::Left, true);
    const double start = host.now();
    const MouseStatus dropped = drag.dragWindow();
    EXPECT_EQ(dropped.buttons, 1);
    EXPECT_NEAR(host.now(), start + 1.3, 0.01);  // the pause and one step
    EXPECT_EQ(drag.slot().left, 100);
    EXPECT_EQ(drag.slot().top, 100);
    EXPECT_EQ(drag.window(), drag.look);
}

TEST(Drag, AClickDuringThePickUpPauseDoesNotDropTheWindow) {
    DragRun drag;
    HeadlessHost& host = drag.run.host;
    const double start = host.now();
    host.scheduleButton(start + 0.2, MouseButton::Left, true);
    host.scheduleButton(start + 0.25, MouseButton::Left, false);
    host.scheduleButton(start + 2.0, MouseButton::Left, true);
    drag.dragWindow();
    EXPECT_NEAR(host.now(), start + 2.5, 0.01);  // the step at 2.2 s saw the second press
}

TEST(Drag, OutsideMode12AWindowMayLeaveTheScreenAndComeBack) {
    // Mode 7 shows 320 x 200 pixels; the window is carried 200 pixels right, half off the
    // screen, then back.
    DragRun drag("7");
    HeadlessHost& host = drag.run.host;
    WindowManager& windows = drag.run.shell.windows;
    drag.pointTo(10, 10);
    host.scheduleMouseMove(host.now() + 1.1, 210, 10);
    host.scheduleButton(host.now() + 1.5, MouseButton::Left, true);
    host.scheduleButton(host.now() + 2.0, MouseButton::Left, false);
    drag.dragWindow();
    EXPECT_EQ(drag.slot().left, 300);

    host.scheduleMouseMove(host.now() + 1.1, 10, 10);
    host.scheduleButton(host.now() + 1.5, MouseButton::Left, true);
    host.scheduleButton(host.now() + 2.0, MouseButton::Left, false);
    drag.dragWindow();
    EXPECT_EQ(drag.slot().left, 100);
    windows.closeFocusedWindow();
    EXPECT_EQ(drag.run.shell.machine.display.pixels(), drag.desktop);
}

TEST(Drag, AnUnreadableBackFileKeepsTheWindowInPlace) {
    DragRun drag;
    drag.run.host.setEchoMessages(false);
    std::filesystem::remove(drag.drive.root() / "tmp" / "back 1");
    const std::vector<uint8_t> before = drag.run.shell.machine.display.pixels();
    drag.dragWindow();
    ASSERT_EQ(drag.run.host.messages().size(), 1u);
    EXPECT_NE(drag.run.host.messages()[0].find("back 1"), std::string::npos);
    EXPECT_EQ(drag.run.shell.machine.display.pixels(), before);
    EXPECT_EQ(drag.slot().left, 100);
    EXPECT_EQ(drag.run.shell.machine.mouse.counter(), 0);
}

TEST(Drag, ABackFileThatCannotBeWrittenAtTheDropSetsTheWindowDownWhereItWas) {
    DragRun drag;
    HeadlessHost& host = drag.run.host;
    host.setEchoMessages(false);
    const std::vector<uint8_t> before = drag.run.shell.machine.display.pixels();
    const std::filesystem::path backFile = drag.drive.root() / "tmp" / "back 1";
    const double start = host.now();
    host.scheduleMouseMove(start + 1.1, 150, 20);
    host.scheduleAction(start + 1.5, [&] {
        std::filesystem::remove(backFile);
        std::filesystem::create_directory(backFile);
    });
    host.scheduleButton(start + 2.0, MouseButton::Left, true);
    drag.dragWindow();
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages()[0].find("back 1"), std::string::npos);
    EXPECT_EQ(drag.slot().left, 100);
    EXPECT_EQ(drag.slot().top, 100);
    EXPECT_EQ(drag.run.shell.machine.display.pixels(), before);
}

TEST(Drag, TheSameMovesGiveTheSameRun) {
    const auto carry = [] {
        DragRun drag;
        HeadlessHost& host = drag.run.host;
        host.scheduleMouseMove(host.now() + 1.2, 90, 40);
        host.scheduleMouseMove(host.now() + 1.7, 200, 140);
        host.scheduleButton(host.now() + 2.2, MouseButton::Left, true);
        drag.dragWindow();
        return std::make_pair(host.now(), drag.run.shell.machine.display.pixels());
    };
    EXPECT_EQ(carry(), carry());
}

}  // namespace
}  // namespace dovrin
