// The mouse driver: reset, the show and hide counter, and the position and buttons.
#include <gtest/gtest.h>

#include "host/headless/headless_host.h"
#include "platform/input_port.h"
#include "platform/mouse_driver.h"

namespace dovrin {
namespace {

// A fresh MouseDriver on a headless host is put through resets, shows, hides and scheduled input.
// Visibility hangs on one signed counter: a reset sets it to -1, a hide lowers it, a show raises
// it no further than 0, and the pointer is visible only at 0. A reset does this even when it
// reports no mouse. Position and buttons come separately, from events that the port takes from the
// host.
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

// Hides add up but shows do not. Reset, hide, hide, show runs -1, -2, -3, -2 and stays hidden,
// while a second show at 0 is not saved up, so a single hide still brings the counter to -1.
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

// 40000 hides are more than an int16_t can count down; a wrapped counter would turn positive, so
// it must stay at -32768.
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

// Each sample falls half a second after an event. Left counts 1 and right 2 in buttons, so both
// held give 3 and releasing left leaves 2. The last move to 900, -5 is clamped to 639, 0.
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
        // Looping holds even if a wait returns before its deadline, and the pump after each wait
        // takes in the input that has come due.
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

}  // namespace
}  // namespace dovrin
