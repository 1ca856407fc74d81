// The mouse driver: reset, the show and hide counter, and the position and buttons.
#include <gtest/gtest.h>

#include "host/headless/headless_host.h"
#include "machine/input_port.h"
#include "machine/mouse_driver.h"

namespace dovrin {
namespace {

TEST(MouseDriver, ResetTellsWhetherAMouseIsInstalled) {
    for (bool present : {true, false}) {
        HeadlessOptions options;
        options.mousePresent = present;
        HeadlessHost host(options);
        HostLink link(host);
        InputPort port(link);
        MouseDriver mouse(port);
        mouse.mouseShow();
        EXPECT_EQ(mouse.mouseReset() != 0, present);
        EXPECT_EQ(mouse.counter(), -1);
        EXPECT_FALSE(mouse.visible());
    }
}

enum class Call { Reset, Show, Hide };

struct CounterCase {
    std::vector<Call> calls;
    int16_t counter;
};

TEST(MouseDriver, ShowAndHideNestThroughTheCounter) {
    const std::vector<CounterCase> cases = {
        {{Call::Reset}, -1},
        {{Call::Reset, Call::Show}, 0},
        {{Call::Reset, Call::Show, Call::Show}, 0},
        {{Call::Reset, Call::Show, Call::Hide}, -1},
        {{Call::Reset, Call::Hide, Call::Hide, Call::Show}, -2},
        {{Call::Reset, Call::Show, Call::Show, Call::Hide, Call::Show}, 0},
        {{Call::Reset, Call::Hide, Call::Hide, Call::Show, Call::Show, Call::Show}, 0},
        {{Call::Reset, Call::Show, Call::Hide, Call::Reset}, -1},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        HeadlessHost host;
        HostLink link(host);
        InputPort port(link);
        MouseDriver mouse(port);
        for (Call call : cases[i].calls) {
            switch (call) {
                case Call::Reset:
                    mouse.mouseReset();
                    break;
                case Call::Show:
                    mouse.mouseShow();
                    break;
                case Call::Hide:
                    mouse.mouseHide();
                    break;
            }
        }
        EXPECT_EQ(mouse.counter(), cases[i].counter) << "case " << i;
        EXPECT_EQ(mouse.visible(), cases[i].counter == 0) << "case " << i;
    }
}

TEST(MouseDriver, HideSaturatesInsteadOfWrapping) {
    HeadlessHost host;
    HostLink link(host);
    InputPort port(link);
    MouseDriver mouse(port);
    for (int i = 0; i < 40000; ++i) {
        mouse.mouseHide();
    }
    EXPECT_EQ(mouse.counter(), std::numeric_limits<int16_t>::min());
    EXPECT_FALSE(mouse.visible());
}

TEST(MouseDriver, StateFollowsMovesAndButtons) {
    HeadlessHost host;
    host.scheduleMouseMove(1, 100, 200);
    host.scheduleButton(2, MouseButton::Left, true);
    host.scheduleButton(3, MouseButton::Right, true);
    host.scheduleButton(4, MouseButton::Left, false);
    host.scheduleMouseMove(5, 900, -5);
    HostLink link(host);
    InputPort port(link);
    MouseDriver mouse(port);

    struct Expected {
        double atSeconds;
        int16_t x, y, buttons;
    };
    const std::vector<Expected> expected = {
        {0.5, 0, 0, 0},     {1.5, 100, 200, 0}, {2.5, 100, 200, 1},
        {3.5, 100, 200, 3}, {4.5, 100, 200, 2}, {5.5, 639, 0, 2},
    };
    for (const Expected& e : expected) {
        while (host.now() < e.atSeconds) {
            host.waitUntil(e.atSeconds);
            port.pump();
        }
        MouseStatus status = mouse.mouseState();
        EXPECT_EQ(status.x, e.x) << e.atSeconds;
        EXPECT_EQ(status.y, e.y) << e.atSeconds;
        EXPECT_EQ(status.buttons, e.buttons) << e.atSeconds;
    }
}

// Everything the mouse did while nobody read it is shown read by read: each press and each
// release by a read of its own, where it happened, a button still held stays held, and the
// press counts (function 5) count each press once.
TEST(MouseDriver, ChangesMadeBetweenTwoReadsAreShownByTheReadsInTurn) {
    HeadlessHost host;
    // A click at (10, 20), a move, a click at (30, 40) and a right press held: all within a
    // wait in which only the keyboard is polled.
    host.scheduleMouseMove(1, 10, 20);
    host.scheduleButton(1, MouseButton::Left, true);
    host.scheduleButton(1.1, MouseButton::Left, false);
    host.scheduleMouseMove(1.2, 25, 35);
    host.scheduleMouseMove(1.3, 30, 40);
    host.scheduleButton(1.3, MouseButton::Left, true);
    host.scheduleButton(1.4, MouseButton::Left, false);
    host.scheduleButton(1.5, MouseButton::Right, true);
    host.scheduleMouseMove(1.6, 50, 60);
    HostLink link(host);
    InputPort port(link);
    MouseDriver mouse(port);
    while (host.now() < 2) {
        host.waitUntil(2);
        port.pump();
    }
    struct Read {
        int16_t x, y, buttons;
    };
    const std::vector<Read> reads = {
        {10, 20, 1}, {10, 20, 0}, {30, 40, 1}, {30, 40, 0}, {30, 40, 2}, {50, 60, 2}, {50, 60, 2},
    };
    for (std::size_t i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE(i);
        const MouseStatus status = mouse.mouseState();
        EXPECT_EQ(status.x, reads[i].x);
        EXPECT_EQ(status.y, reads[i].y);
        EXPECT_EQ(status.buttons, reads[i].buttons);
        EXPECT_EQ(port.mouseWaiting(), i < 5);  // the last move waits for the sixth
    }
    // Both left presses and the right one were counted, each once.
    EXPECT_EQ(mouse.takeButtonPresses(), 3);
    EXPECT_EQ(mouse.takeButtonPresses(), 0);
}

// A flood of clicks that nobody reads keeps at most the port's bound of events; the reads
// then show whole clicks and end with every button up.
TEST(MouseDriver, UnreadClicksAreKeptWithinTheirBound) {
    HeadlessHost host;
    constexpr int kClicks = 200;
    for (int i = 0; i < kClicks; ++i) {
        host.scheduleMouseMove(1 + i * 0.01, static_cast<int16_t>(i), 0);
        host.scheduleButton(1 + i * 0.01, MouseButton::Left, true);
        host.scheduleButton(1.005 + i * 0.01, MouseButton::Left, false);
    }
    HostLink link(host);
    InputPort port(link);
    MouseDriver mouse(port);
    while (host.now() < 4) {
        host.waitUntil(4);
        port.pump();
    }
    int presses = 0;
    int16_t last = 0;
    for (int read = 0; read < 3 * kClicks && port.mouseWaiting(); ++read) {
        const MouseStatus status = mouse.mouseState();
        presses += status.buttons == 1 && last == 0 ? 1 : 0;
        last = status.buttons;
    }
    EXPECT_FALSE(port.mouseWaiting());
    EXPECT_EQ(last, 0);
    // A click kept is a move, a press and a release.
    EXPECT_GE(presses, static_cast<int>(InputPort::kMouseBacklogCapacity / 3) - 1);
    EXPECT_LE(presses, static_cast<int>(InputPort::kMouseBacklogCapacity / 2) + 1);
    EXPECT_EQ(mouse.mouseState().x, kClicks - 1);
}

}  // namespace
}  // namespace dovrin
